// Every output of kurvo and tikrfix's record writes with their system calls
// failing, one at a time: tests/fault_shim.c, loaded with LD_PRELOAD, makes
// the Nth write, pwrite, fsync, fdatasync, ftruncate, fallocate, rename or
// close of the program fail (ENOSPC, EIO, EINTR), for every N up to the
// number of such calls in a run, or raises a signal in it. Each time the
// exit status tells the truth, one message says what failed, a file holds
// its old bytes or the whole new ones, no temporary file is left, and
// tikrfix's records are each old or new with the count shown equal to the
// records changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/testing/temp_dir.h"
#include "tests/child_process.h"
#include "tests/kurvo_process.h"
#include "tests/pty_terminal.h"
#include "tests/x_window.h"

namespace kurvo_tests {
namespace {

const std::string kOld = "the old bytes\n";

enum class Program { kKurvo, kTikrfix, kKurvoInATerminal, kKurvoInAWindow };
enum class Output {
  kFile,            // replaced whole, or kept
  kLinkedFile,      // a file with a second name: written in place
  kStandardOutput,  // all of it or nothing
  kAppended,        // the raw printer file: the old bytes and part of the new
  kNumberedFile,    // made whole, or not at all
  kPortfolio,       // tikrfix's
};

struct Scenario {
  const char* what;
  Program program;
  std::vector<std::string> args;
  std::string file;  // the output's name in the run's folder ("" for standard output)
  Output output;
  bool leased = true;  // tikrfix: no other program has the file open
};

// What one run left.
struct Outcome {
  int exitCode = -1;
  int signal = 0;
  std::string err;
  std::string out;
  std::string file;  // the output file, or "<none>"
  std::string secondName;
  bool temporaryLeft = false;
  std::string unavailable;  // why the run could not be made (no terminal)
};

// The portfolio: matches in a run of three and on their own.
constexpr int kRecords = 10;
bool Matching(int i) { return i == 1 || i == 2 || i == 3 || i == 7; }
std::string Record(int i, const char* symbol) {
  std::string record(70, '\0');
  for (int k = 0; k < 70; ++k) record[k] = static_cast<char>('!' + (i * 7 + k) % 90);
  record[6] = 6;
  record.replace(7, 6, symbol);
  return record;
}
std::string Portfolio(bool changed) {
  std::string bytes;
  for (int i = 0; i < kRecords; ++i) {
    bytes += Record(i, Matching(i) ? (changed ? "DEF   " : "ABC   ") : "XYZ   ");
  }
  return bytes;
}

class FaultRuns {
 public:
  explicit FaultRuns(const Scenario& scenario) : scenario_(scenario) {}

  // One run in a fresh folder, with the fault (or none) in env.
  Outcome Run(const std::vector<std::string>& env, std::string* counted = nullptr) {
    host_testing::TempDir dir;
    const std::string file = scenario_.file.empty() ? "" : dir.File(scenario_.file);
    switch (scenario_.output) {
      case Output::kFile:
      case Output::kAppended:
        host_testing::WriteFile(file, kOld);
        break;
      case Output::kLinkedFile:
        host_testing::WriteFile(file, kOld);
        std::filesystem::create_hard_link(file, dir.File("second-name"));
        break;
      case Output::kPortfolio:
        host_testing::WriteFile(file, Portfolio(false));
        break;
      case Output::kStandardOutput:
      case Output::kNumberedFile:
        break;
    }
    std::vector<std::string> all = env;
    const char* asan = std::getenv("ASAN_OPTIONS");
    all.push_back("LD_PRELOAD=" KURVO_FAULT_SHIM);
    // A sanitizer's run time wants to be loaded first; the shim goes
    // before it and hands each call on to it.
    all.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                  ":verify_asan_link_order=0");
    all.push_back("KURVO_FAULT_COUNT=" + dir.File("calls.count"));
    Outcome outcome;
    switch (scenario_.program) {
      case Program::kKurvo:
      case Program::kTikrfix:
        RunHeadless(dir, all, &outcome);
        break;
      case Program::kKurvoInATerminal:
        RunInTerminal(dir, all, &outcome);
        break;
      case Program::kKurvoInAWindow:
        RunInWindow(dir, all, &outcome);
        break;
    }
    if (counted != nullptr) *counted = host_testing::ReadFile(dir.File("calls.count"));
    // Messages that name the folder say the same of each run's own.
    for (std::size_t at; (at = outcome.err.find(dir.path())) != std::string::npos;) {
      outcome.err.replace(at, dir.path().size(), "DIR");
    }
    const std::string name =
        scenario_.output == Output::kNumberedFile ? dir.File(scenario_.file) : file;
    outcome.file =
        !name.empty() && host_testing::FileExists(name) ? host_testing::ReadFile(name) : "<none>";
    if (scenario_.output == Output::kLinkedFile) {
      outcome.secondName = host_testing::ReadFile(dir.File("second-name"));
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      outcome.temporaryLeft |= entry.path().filename().string().starts_with(".kurvo-");
    }
    return outcome;
  }

  std::string display;  // for the window: the X server's

 private:
  void RunHeadless(const host_testing::TempDir& dir, const std::vector<std::string>& env,
                   Outcome* outcome) {
    KurvoLaunch launch;
    launch.args = scenario_.args;
    launch.workDir = dir.path();
    launch.env = env;
    int other = -1;
    int dialogue = -1;
    if (scenario_.program == Program::kTikrfix) {
      launch.binary = TIKRFIX_BINARY;
      host_testing::WriteFile(dir.File("dialogue"), scenario_.file + "\nABC\nDEF\nn");
      dialogue = ::open(dir.File("dialogue").c_str(), O_RDONLY);
      launch.descriptors[0] = dialogue;
      // Open elsewhere, the file gets no lease.
      if (!scenario_.leased) other = ::open(dir.File(scenario_.file).c_str(), O_RDONLY);
    }
    ProcessResult result = LaunchKurvo(launch);
    if (other >= 0) ::close(other);
    if (dialogue >= 0) ::close(dialogue);
    outcome->exitCode = result.exitCode;
    outcome->signal = result.signal;
    outcome->err = result.err;
    outcome->out = result.out;
  }

  // Waits until `name` in the folder has been finished (renamed into
  // place) or removed again.
  static bool WaitForNumberedFile(int watch, const std::string& name) {
    for (;;) {
      pollfd ready = {watch, POLLIN, 0};
      if (::poll(&ready, 1, 60000) <= 0) return false;
      alignas(inotify_event) char events[4096];
      const ssize_t n = ::read(watch, events, sizeof events);
      if (n <= 0) return false;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0 && name == event->name) return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  // Alt-O in a run in the terminal: the page becomes kurvo-print-1.png.
  void RunInTerminal(const host_testing::TempDir& dir, const std::vector<std::string>& env,
                     Outcome* outcome) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ::inotify_add_watch(watch, dir.path().c_str(), IN_MOVED_TO | IN_DELETE);
    PtyTerminal terminal;
    std::vector<std::string> all = env;
    all.push_back("KURVO_FAULT_SPARE=0,1,2");
    if (!terminal.Start(scenario_.args, dir.path(), "xterm", PtySize{}, all, dir.File("err.txt"))) {
      ::close(watch);
      outcome->unavailable = "no pseudo-terminal to run kurvo in";
      return;
    }
    terminal.Type("\r\x1bo");
    // Reading keeps kurvo from blocking on a full terminal meanwhile.
    bool done = false;
    for (int waited = 0; !done && waited < 60000; waited += 50) {
      terminal.ReadUntil(50, [](const std::string&) { return false; });
      pollfd ready = {watch, POLLIN, 0};
      done = ::poll(&ready, 1, 0) > 0 && WaitForNumberedFile(watch, scenario_.file);
    }
    ::close(watch);
    terminal.Type("\x1bq\r");
    outcome->exitCode = terminal.Wait(60000);
    outcome->err = host_testing::ReadFile(dir.File("err.txt"));
  }

  // F12 in a window: the screen becomes kurvo-screen-1.png; then the
  // window is closed.
  void RunInWindow(const host_testing::TempDir& dir, const std::vector<std::string>& env,
                   Outcome* outcome) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ::inotify_add_watch(watch, dir.path().c_str(), IN_MOVED_TO | IN_DELETE);
    Child kurvo;
    ChildSetup setup;
    setup.args = {KURVO_BINARY};
    setup.args.insert(setup.args.end(), scenario_.args.begin(), scenario_.args.end());
    setup.workDir = dir.path();
    setup.setEnv = env;
    setup.setEnv.push_back("DISPLAY=" + display);
    setup.setEnv.push_back("KURVO_FAULT_SPARE=2");
    setup.unsetEnv = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    setup.stderrPath = dir.File("err.txt");
    std::string window;
    if (kurvo.Start(setup)) {
      WaitUntil(60000, [&] {
        if (kurvo.Wait(0) != -1) return true;
        std::istringstream found(
            RunTool({"xdotool", "search", "--name", "^kurvo - "}, {"DISPLAY=" + display})
                .value_or(""));
        std::string id;
        while (std::getline(found, id)) {
          if (WindowShowsPicture(display, std::stoul(id))) window = id;
        }
        return !window.empty();
      });
    }
    if (!window.empty() &&
        RunTool({"xdotool", "key", "--window", window, "F12"}, {"DISPLAY=" + display})) {
      WaitForNumberedFile(watch, scenario_.file);
      SendDeleteWindow(display, std::stoul(window));
    }
    ::close(watch);
    outcome->exitCode = kurvo.Wait(60000);
    outcome->err = host_testing::ReadFile(dir.File("err.txt"));
  }

  const Scenario& scenario_;
};

// The lines of digits in tikrfix's output after the last prompt (the first
// count stands on the prompt's line), the last of them.
std::string LastCount(const std::string& output) {
  const std::string prompt = "New Symbol: ";
  const std::size_t at = output.rfind(prompt);
  std::istringstream lines(at == std::string::npos ? "" : output.substr(at + prompt.size()));
  std::string line;
  std::string last = "0";
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) last = line;
  }
  return last;
}

bool OneMessage(const std::string& err) {
  return err.starts_with("kurvo: cannot ") && err.find('\n') == err.size() - 1;
}

// What a fault may leave; empty when it is sound, else what is wrong.
std::string Judge(const Scenario& scenario, const Outcome& clean, const Outcome& run) {
  if (run.temporaryLeft) return "a temporary file is left";
  if (scenario.output == Output::kPortfolio) {
    if (run.exitCode != 0) return "tikrfix ended with " + std::to_string(run.exitCode);
    int changed = 0;
    for (int i = 0; i < kRecords; ++i) {
      const std::string record = run.file.substr(static_cast<std::size_t>(i) * 70, 70);
      if (record == Record(i, Matching(i) ? "DEF   " : "XYZ   ") && Matching(i)) {
        ++changed;
      } else if (record != Record(i, Matching(i) ? "ABC   " : "XYZ   ")) {
        return "record " + std::to_string(i) + " is neither old nor new";
      }
    }
    if (run.file.size() != static_cast<std::size_t>(kRecords) * 70) return "the file's size";
    if (LastCount(run.out) != std::to_string(changed)) {
      return "the count shown is " + LastCount(run.out) + ", with " + std::to_string(changed) +
             " records changed";
    }
    return "";
  }
  std::string written;
  bool whole = false;
  bool kept = false;
  switch (scenario.output) {
    case Output::kFile:
    case Output::kNumberedFile:
      whole = run.file == clean.file;
      kept = run.file == (scenario.output == Output::kFile ? kOld : "<none>");
      break;
    case Output::kLinkedFile:
      if (run.secondName != run.file) return "the two names differ";
      whole = run.file == clean.file;
      kept = run.file == kOld;
      break;
    case Output::kStandardOutput:
      whole = run.out == clean.out;
      kept = run.out.empty();
      break;
    case Output::kAppended:
      // A device takes what it took: the old bytes stay, and of the new
      // ones those that went out before the failure.
      whole = run.file == clean.file;
      kept = run.file.starts_with(kOld) && clean.file.starts_with(run.file);
      break;
    case Output::kPortfolio:
      break;
  }
  if (!whole && !kept) return "the output is neither the old one nor the whole new one";
  if (run.exitCode == 0 && run.err == clean.err) {
    return whole || scenario.program == Program::kKurvoInAWindow ? "" : "exit 0 without the output";
  }
  // F12 tells of its failure and the run goes on, to end with 0 when the
  // window is closed.
  const int failed = scenario.program == Program::kKurvoInAWindow ? 0 : 1;
  if (run.exitCode != failed) return "exit " + std::to_string(run.exitCode) + ": " + run.err;
  std::string err = run.err;
  if (scenario.program == Program::kKurvoInAWindow ||
      scenario.program == Program::kKurvoInATerminal) {
    // Only the message of the failure, in place of the one of the file.
    if (err.find("kurvo: cannot save ") == std::string::npos) return "no message: " + err;
    return "";
  }
  // The printer's failure is the program's too: its print stops with the
  // run time's report of a device write fault.
  const std::string fault = "Runtime error 160: Device write fault.\n";
  if (scenario.output == Output::kAppended && err.ends_with(fault)) {
    err.resize(err.size() - fault.size());
  }
  if (!OneMessage(err)) return "not one message: " + err;
  return "";
}

const Scenario kScenarios[] = {
    {"--screenshot",
     Program::kKurvo,
     {"--keys", "Enter", "--screenshot", "s.png"},
     "s.png",
     Output::kFile},
    {"--screenshot -",
     Program::kKurvo,
     {"--keys", "Enter", "--screenshot", "-"},
     "",
     Output::kStandardOutput},
    {"--dump", Program::kKurvo, {"--keys", "Enter", "--dump", "d.json"}, "d.json", Output::kFile},
    {"--dump over a second name",
     Program::kKurvo,
     {"--keys", "Enter", "--dump", "d.json"},
     "d.json",
     Output::kLinkedFile},
    {"--dump -", Program::kKurvo, {"--keys", "Enter", "--dump", "-"}, "", Output::kStandardOutput},
    {"--plot -o", Program::kKurvo, {"--plot", "x", "-o", "p.png"}, "p.png", Output::kFile},
    {"--record",
     Program::kKurvo,
     {"--keys", "Enter Alt-F \"x\" Enter Alt-P", "--record", "r.apng"},
     "r.apng",
     Output::kFile},
    {"--printer FILE.png",
     Program::kKurvo,
     {"--keys", "Enter Alt-O", "--printer", "page.png"},
     "page.png",
     Output::kFile},
    {"--printer raw file",
     Program::kKurvo,
     {"--keys", "Enter Alt-O", "--printer", "raw.prn"},
     "raw.prn",
     Output::kAppended},
    {"snap:", Program::kKurvo, {"--keys", "Enter snap:s.png"}, "s.png", Output::kFile},
    {"dump:", Program::kKurvo, {"--keys", "Enter dump:d.json"}, "d.json", Output::kFile},
    {"tikrfix with the lease", Program::kTikrfix, {}, "P.DAT", Output::kPortfolio, true},
    {"tikrfix without the lease", Program::kTikrfix, {}, "P.DAT", Output::kPortfolio, false},
    {"Alt-O in a terminal",
     Program::kKurvoInATerminal,
     {"--terminal-graphics", "blocks"},
     "kurvo-print-1.png",
     Output::kNumberedFile},
    {"F12 in a window", Program::kKurvoInAWindow, {}, "kurvo-screen-1.png", Output::kNumberedFile},
};

class FaultInjectionTest : public ::testing::Test {
 protected:
  // The window's X server, started once for the F12 runs; false with the
  // reason when it cannot be.
  bool StartXServer(std::string* why) {
    if (!display_.empty()) return true;
    for (const char* tool : {"Xvfb", "xdotool"}) {
      if (!OnPath(tool)) {
        *why = std::string(tool) + " is not installed (Debian packages xvfb and xdotool)";
        return false;
      }
    }
    if (!StartXvfb(&xvfb_, &display_)) {
      *why = "Xvfb did not start";
      return false;
    }
    return true;
  }

  Child xvfb_;
  std::string display_;
};

TEST_F(FaultInjectionTest, EveryOutputSurvivesEachFailedCall) {
  struct Fault {
    const char* name;
    int number;
  };
  const Fault faults[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EINTR", EINTR}};
  int tried = 0;
  for (const Scenario& scenario : kScenarios) {
    FaultRuns runs(scenario);
    if (scenario.program == Program::kKurvoInAWindow) {
      std::string why;
      if (!StartXServer(&why)) {
        std::cout << "[  NOTE    ] " << scenario.what << " left out: " << why << "\n";
        continue;
      }
      runs.display = display_;
    }
    std::string counted;
    const Outcome clean = runs.Run({}, &counted);
    if (!clean.unavailable.empty()) {
      std::cout << "[  NOTE    ] " << scenario.what << " left out: " << clean.unavailable << "\n";
      continue;
    }
    const int calls = std::atoi(counted.c_str());
    ASSERT_GT(calls, 0) << scenario.what << ": no call counted (" << clean.err << ")";
    ASSERT_EQ(Judge(scenario, clean, clean), "") << scenario.what;
    ASSERT_EQ(clean.exitCode, 0) << scenario.what << ": " << clean.err;
    std::cout << "[  NOTE    ] " << scenario.what << ": " << calls << " calls\n";
    for (int at = 1; at <= calls; ++at) {
      for (const Fault& fault : faults) {
        const Outcome run =
            runs.Run({"KURVO_FAULT_AT=" + std::to_string(at),
                      "KURVO_FAULT_ERRNO=" + std::to_string(fault.number),
                      scenario.program == Program::kTikrfix ? "KURVO_FAULT_SPARE=0,1,2"
                                                            : "KURVO_FAULT_SPARE=2"});
        EXPECT_EQ(Judge(scenario, clean, run), "") << scenario.what << ", call " << at << " of "
                                                   << calls << " failing with " << fault.name;
        ++tried;
      }
    }
  }
  std::cout << "[  NOTE    ] " << tried << " failure points tried\n";
}

// A signal that ends the run while an output is being written (raised in
// one of its calls) still ends it as the signal does, and leaves the file
// old or whole and no temporary file behind.
TEST_F(FaultInjectionTest, ASignalDuringAWriteLeavesNoTemporaryFile) {
  int tried = 0;
  for (const Scenario& scenario : kScenarios) {
    if (scenario.program != Program::kKurvo || scenario.output != Output::kFile) continue;
    FaultRuns runs(scenario);
    std::string counted;
    const Outcome clean = runs.Run({}, &counted);
    const int calls = std::atoi(counted.c_str());
    ASSERT_GT(calls, 0) << scenario.what;
    for (int signal : {SIGINT, SIGTERM}) {
      for (int at = 1; at <= calls; ++at) {
        const Outcome run =
            runs.Run({"KURVO_FAULT_AT=" + std::to_string(at),
                      "KURVO_FAULT_SIGNAL=" + std::to_string(signal), "KURVO_FAULT_SPARE=2"});
        const std::string where = std::string(scenario.what) + ", " + ::strsignal(signal) +
                                  " in call " + std::to_string(at) + " of " + std::to_string(calls);
        EXPECT_EQ(run.signal, signal) << where << ": exit " << run.exitCode << " " << run.err;
        EXPECT_FALSE(run.temporaryLeft) << where;
        EXPECT_TRUE(run.file == kOld || run.file == clean.file) << where;
        ++tried;
      }
    }
  }
  std::cout << "[  NOTE    ] " << tried << " signal points tried\n";
}

}  // namespace
}  // namespace kurvo_tests
