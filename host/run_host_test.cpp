// The host around a stand-in program: the run, its ends and exit codes, key
// scripts with typeahead and snapshots, the dump, the screenshot and the
// printer sinks.
#include "host/run_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

#include "host/testing/json_reader.h"
#include "host/testing/temp_dir.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/exit.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/scanout.h"
#include "platform/text_console.h"

namespace host {
namespace {

using host_testing::JsonValue;
using host_testing::ReadFile;
using host_testing::TempDir;

// Function 0 of the BIOS keyboard interrupt, chosen by AH, takes the next key. It comes back in AX
// with the scan code in the high byte and the character in the low one, so the A key gives 0x1E61.
// Once a headless script is used up the call does not return: the host ends the run inside it.
uint16_t WaitKey() {
  platform::Registers regs;
  regs.ax = 0x0000;
  platform::KeyboardInterrupt(regs);
  return regs.ax;
}

// Function 1 only looks. A clear zero flag means a key is ready, and the key stays in the buffer,
// so a WaitKey after a successful test still has to take it.
bool TestKey() {
  platform::Registers regs;
  regs.ax = 0x0100;
  platform::KeyboardInterrupt(regs);
  return !regs.zeroFlag;
}

// Marks where the stand-in program is, in a byte of the BIOS data area's
// free area that the dump shows.
void Mark(uint8_t value) { platform::PokeByte(0x0040, 0x00F0, value); }

// Runs RunHost in process on a program made of lambdas over the fixture's members. A test swaps
// body_ to change what the program does, then judges the run by its exit code, the two streams,
// the recorded keys and the files in dir_.
class HostRunTest : public ::testing::Test {
 protected:
  // program_.run looks up body_ when it is called, so a derived fixture or a test can replace
  // body_ later, even between two runs, without touching program_.
  HostRunTest() {
    // The host resets the program only after the command line, the key script and the printer have
    // been accepted, so a count of 0 shows that a refused command ran nothing.
    program_.resetState = [this] { ++resets_; };
    program_.run = [this] { body_(); };
    program_.reportState = [this](kurvo::StateWriter& writer) {
      writer.Number("keysTaken", static_cast<int64_t>(keys_.size()));
      writer.BeginObject("keyEvent");
      // Only the low byte is the character. Keys without one, such as Alt-Q, therefore report 0,
      // the same as when no key was taken at all.
      writer.Number("character", keys_.empty() ? 0 : keys_.back() & 0xFF);
      writer.EndObject();
      writer.Text("functionText", "x^2");
      writer.Boolean("compileOk", true);
    };
    // The returned number becomes the exit code of --compile, so "bad" lets a test tell a failed
    // compile from a usage error, which is 2.
    program_.compile = [](std::string_view text, std::ostream& out) {
      out << "compiled " << text << "\n";
      return text == "bad" ? 1 : 0;
    };
    // A formula with '?' stops the compile there; '$' compiles but cannot be typed.
    program_.checkFormula = [this](std::string_view text) {
      // Keeps the formulas in the order the host asks about them, which shows where it stopped
      // asking.
      checked_.emplace_back(text);
      kurvo::FormulaCheck check;
      const std::size_t stop = text.find('?');
      check.compiles = stop == std::string_view::npos;
      // Positions count from 1: in "x+?2" the '?' has index 2 and is reported as 3.
      check.position = check.compiles ? 1 : static_cast<int>(stop) + 1;
      const std::size_t refused = text.find('$');
      // Also counted from 1, because 0 is taken to mean that nothing is refused. "x$1" gives 2.
      check.refusedPlace = refused == std::string_view::npos ? 0 : refused + 1;
      return check;
    };
    program_.eval = [](int16_t scale, std::string_view text, const std::vector<std::string>& xs,
                       std::ostream& out, std::ostream&) {
      // Ends the program from inside the call, so eval does not return and the host takes the exit
      // code from the machine's stop instead.
      if (text == "overflow") platform::ReportRunTimeError(205);
      out << "scale " << scale << " " << text;
      for (const std::string& x : xs) out << " [" << x << "]";
      out << "\n";
      return 0;
    };
    // By default: take keys until Esc, which exits with code 7.
    body_ = [this] {
      // The loop has no end of its own. It is left through ExitProgram, or by the host when
      // WaitKey finds the script used up.
      while (true) {
        uint16_t key = WaitKey();
        // The key is recorded before the test for Esc, so the Esc that ends a run counts as taken.
        keys_.push_back(key);
        if (key == 0x011B) platform::ExitProgram(7);
      }
    };
  }

  // Empties both streams so that a check sees the last run alone. The recorded keys, formulas and
  // counts carry over, and a test that runs more than once has to clear those it looks at.
  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunHost(args, program_, out_, err_);
  }

  // A dump that does not parse fails the test with its path and the reader's message, but the test
  // goes on with whatever was read.
  JsonValue ReadDump(const std::string& path) {
    JsonValue doc;
    std::string error;
    EXPECT_TRUE(host_testing::ParseJson(ReadFile(path), &doc, &error)) << path << ": " << error;
    return doc;
  }

  // The dump's "bda" window is the 256 bytes from 0040:0000, so index 0xF0 is the byte that Mark
  // writes. -1 stands for a window of the wrong size, as no byte can have that value.
  static int BdaMark(const JsonValue& dump) {
    std::vector<uint8_t> bda;
    EXPECT_TRUE(host_testing::DecodeBase64(dump.Find("memory")->Find("bda")->string, &bda));
    return bda.size() == 256 ? bda[0xF0] : -1;
  }

  TempDir dir_;
  ProgramEntry program_;
  // What program_.run calls; returning from it counts as an exit with code 0.
  std::function<void()> body_;
  std::vector<uint16_t> keys_;
  std::vector<std::string> checked_;
  int resets_ = 0;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(HostRunTest, KeysRunningOutEndsTheRunWithExitCodeZero) {
  std::string dump = dir_.File("d.json");
  EXPECT_EQ(Run({"--keys", "\"ab\" Enter", "--dump", dump}), 0);
  // Quoted text is typed a character at a time, while a bare name such as Enter is one key.
  EXPECT_EQ(keys_, (std::vector<uint16_t>{0x1E61, 0x3062, 0x1C0D}));
  EXPECT_EQ(resets_, 1);
  JsonValue doc = ReadDump(dump);
  EXPECT_EQ(doc.Find("end")->string, "keys-exhausted");
  // The process ends with 0, but the program itself never exited, and the dump keeps the two apart
  // with a null.
  EXPECT_TRUE(doc.Find("exitCode")->Is(JsonValue::Type::kNull));
  EXPECT_EQ(err_.str(), "");
}

TEST_F(HostRunTest, ProgramExitCodeIsTheProcessCode) {
  std::string dump = dir_.File("d.json");
  // The last Enter is left over: Esc ends the program first, so two keys are taken out of three.
  EXPECT_EQ(Run({"--keys", "Enter Esc Enter", "--dump", dump}), 7);
  EXPECT_EQ(keys_.size(), 2u);
  JsonValue doc = ReadDump(dump);
  EXPECT_EQ(doc.Find("end")->string, "exit");
  EXPECT_EQ(doc.Find("exitCode")->number, 7);

  // A run-time error is reported as an exit too, with the error number as the code.
  body_ = [] { platform::ReportRunTimeError(203); };
  // An empty --keys still counts as a key script and makes the run headless; leaving the option
  // out would ask for a person's run.
  EXPECT_EQ(Run({"--keys", "", "--dump", dump}), 203);
  EXPECT_EQ(ReadDump(dump).Find("exitCode")->number, 203);

  body_ = [] {};  // returning is exit code 0
  EXPECT_EQ(Run({"--keys", "", "--dump", dump}), 0);
  EXPECT_EQ(ReadDump(dump).Find("end")->string, "exit");
}

TEST_F(HostRunTest, DumpHasEveryField) {
  std::string dump = dir_.File("d.json");
  // Takes its one key and returns, so this run ends by exit and not for want of keys.
  body_ = [this] {
    Mark(0x5A);
    keys_.push_back(WaitKey());
  };
  ASSERT_EQ(Run({"--keys", "Alt-Q", "--dump", dump}), 0);
  JsonValue doc = ReadDump(dump);
  for (const char* field : {"end", "exitCode", "biosMode", "printerBytes", "program", "memory"}) {
    EXPECT_NE(doc.Find(field), nullptr) << field;
  }
  EXPECT_EQ(doc.Find("ports"), nullptr);  // only with --trace-ports
  // The body sets no video mode, so this is the mode the machine starts in.
  EXPECT_EQ(doc.Find("biosMode")->number, 3);
  EXPECT_EQ(doc.Find("printerBytes")->number, 0);
  const JsonValue* program = doc.Find("program");
  EXPECT_EQ(program->Find("keysTaken")->number, 1);
  // Alt-Q has a scan code but no character.
  EXPECT_EQ(program->Find("keyEvent")->Find("character")->number, 0);
  EXPECT_EQ(program->Find("functionText")->string, "x^2");
  EXPECT_TRUE(program->Find("compileOk")->boolean);

  const JsonValue* memory = doc.Find("memory");
  struct Window {
    const char* name;
    std::size_t size;
  };
  // The windows overlap: the 64 KiB from B000 take in the 32 KiB at B800 as their upper half.
  for (Window w : {Window{"B000", 0x10000}, Window{"B800", 0x8000}, Window{"bda", 256}}) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(host_testing::DecodeBase64(memory->Find(w.name)->string, &bytes)) << w.name;
    EXPECT_EQ(bytes.size(), w.size) << w.name;
  }
  const JsonValue* planes = memory->Find("planes");
  // Four planes of 64 KiB each, dumped separately because they share the same processor addresses.
  ASSERT_EQ(planes->items.size(), 4u);
  for (const JsonValue& plane : planes->items) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(host_testing::DecodeBase64(plane.string, &bytes));
    EXPECT_EQ(bytes.size(), 0x10000u);
  }
  EXPECT_EQ(BdaMark(doc), 0x5A);
}

TEST_F(HostRunTest, DumpMemoryIsWhatTheProcessorReads) {
  std::string dump = dir_.File("d.json");
  // Text memory holds pairs of bytes, the character and then its attribute. The wait afterwards
  // finds no key, which ends the run with the screen as written.
  body_ = [] {
    platform::PokeByte(0xB800, 0x0000, 'K');
    platform::PokeByte(0xB800, 0x0001, 0x1F);
    WaitKey();
  };
  ASSERT_EQ(Run({"--keys", "", "--dump", dump, "--machine", "cga"}), 0);
  JsonValue doc = ReadDump(dump);
  std::vector<uint8_t> colour, mono;
  ASSERT_TRUE(host_testing::DecodeBase64(doc.Find("memory")->Find("B800")->string, &colour));
  ASSERT_TRUE(host_testing::DecodeBase64(doc.Find("memory")->Find("B000")->string, &mono));
  EXPECT_EQ(colour[0], 'K');
  EXPECT_EQ(colour[1], 0x1F);
  EXPECT_EQ(mono[0x8000], 'K');   // B000:8000 is B800:0000
  EXPECT_EQ(mono[0x0000], 0xFF);  // nothing decodes B000:0000 on a CGA
}

TEST_F(HostRunTest, TraceListsThePortAccessesInOrder) {
  std::string dump = dir_.File("d.json");
  body_ = [] {
    platform::Out(0x3CE, 0x08);
    platform::In(0x2F0);  // no card decodes it
    WaitKey();
  };
  ASSERT_EQ(Run({"--keys", "", "--dump", dump, "--trace-ports"}), 0);
  JsonValue doc = ReadDump(dump);
  const JsonValue* ports = doc.Find("ports");
  ASSERT_NE(ports, nullptr);
  // Exactly two entries: neither the reset before the body nor the wait after it adds one to the
  // trace.
  ASSERT_EQ(ports->items.size(), 2u);
  // An entry is the direction, the port and the value, in that order.
  EXPECT_EQ(ports->items[0].items[0].string, "out");
  EXPECT_EQ(ports->items[0].items[1].number, 0x3CE);
  EXPECT_EQ(ports->items[0].items[2].number, 8);
  EXPECT_EQ(ports->items[1].items[0].string, "in");
  EXPECT_EQ(ports->items[1].items[1].number, 0x2F0);
  // A read that no card answers gives 0xFF.
  EXPECT_EQ(ports->items[1].items[2].number, 0xFF);
}

// The stand-in takes a key, then tests for keys up to 10 times; it records
// at which test (1-based) a key showed, or 0 for none.
class TypeaheadTest : public HostRunTest {
 protected:
  // Runs after the base constructor and so replaces its body. Esc has no special meaning here; the
  // run goes on until the script is used up.
  TypeaheadTest() {
    body_ = [this] {
      while (true) {
        keys_.push_back(WaitKey());
        int seenAt = 0;
        // Stops at the first test that sees a key, without taking it; the WaitKey at the top of
        // the loop does that.
        for (int test = 1; test <= 10 && seenAt == 0; ++test) {
          if (TestKey()) seenAt = test;
        }
        seenAt_.push_back(seenAt);
      }
    };
  }
  // One entry for each key taken, in step with keys_.
  std::vector<int> seenAt_;
};

TEST_F(TypeaheadTest, KeyWithACountShowsAtTheTestAfterIt) {
  struct Case {
    const char* script;
    std::vector<int> seenAt;
  };
  // @N lets N tests come up empty before the key shows. After Alt-O, "@3 Esc" fails tests 1 to 3
  // and shows at 4; the wait then takes Esc, and ten tests with nothing left give the final 0. A
  // key without a count is not shown to tests at all and is handed over at the next wait. The @2
  // before the first key changes nothing, since a wait takes that key.
  const Case cases[] = {
      {"Alt-O @3 Esc", {4, 0}},
      {"Alt-O @0 Esc", {1, 0}},
      {"Alt-O Esc", {0, 0}},
      {"Alt-O @20 Esc", {0, 0}},  // never reached by the tests: handed at the wait
      {"@2 Alt-O @1 Esc @5 Enter", {2, 6, 0}},
  };
  for (const Case& c : cases) {
    keys_.clear();
    seenAt_.clear();
    ASSERT_EQ(Run({"--keys", c.script}), 0) << c.script << ": " << err_.str();
    EXPECT_EQ(seenAt_, c.seenAt) << c.script;
  }
}

TEST_F(TypeaheadTest, OutputsBeforeAKeyFireWhenItShows) {
  std::string dump = dir_.File("d.json");
  // Marks the number of each test before making it, so the dump tells during which test it was
  // written. With @2, tests 1 and 2 find nothing, and the dump fires at test 3 together with Esc.
  body_ = [] {
    WaitKey();
    for (int test = 1; test <= 10; ++test) {
      Mark(static_cast<uint8_t>(test));
      if (TestKey()) break;
    }
    WaitKey();
  };
  ASSERT_EQ(Run({"--keys", "Enter dump:" + dump + " @2 Esc"}), 0);
  EXPECT_EQ(BdaMark(ReadDump(dump)), 3);
}

// A build that types key scripts ahead for a person (the page). The
// stand-in person presses Esc at every wait the script leaves to them, and
// counts the screens shown to them.
class PersonFrontend : public InteractiveFrontend {
 public:
  // The counter belongs to the fixture because the frontend is destroyed before RunHost returns,
  // and the test reads the count after that.
  PersonFrontend(Session& session, int* shows) : InteractiveFrontend(session), shows_(shows) {}

 protected:
  void PumpEvents(platform::Machine& machine, int timeoutMilliseconds) override {
    (void)machine;
    // Only a wait without a time limit gets the Esc. Queuing it on every call would let the
    // program's key tests see it and spoil the zeros expected in seenAt_.
    if (timeoutMilliseconds < 0) QueueKey(0x011B);
  }
  void Show(platform::Machine& machine) override {
    (void)machine;
    ++*shows_;
  }

 private:
  int* shows_;
};

// The stand-in takes keys until Esc (exit code 7), testing for one up to 10
// times after each, as TypeaheadTest's does.
class TypedAheadRunTest : public HostRunTest {
 protected:
  TypedAheadRunTest() {
    body_ = [this] {
      while (true) {
        const uint16_t key = WaitKey();
        keys_.push_back(key);
        // Exits before the tests, so the final Esc adds to keys_ but not to seenAt_: four keys go
        // with three entries.
        if (key == 0x011B) platform::ExitProgram(7);
        int seenAt = 0;
        for (int test = 1; test <= 10 && seenAt == 0; ++test) {
          if (TestKey()) seenAt = test;
        }
        seenAt_.push_back(seenAt);
      }
    };
    // RunVirtualPc builds the frontend through this entry and then hands it the parsed script with
    // TypeAhead.
    program_.interactive.frontend = [this](Session& session, const Options&, const WindowIcon&,
                                           std::string*) {
      return std::make_unique<PersonFrontend>(session, &shows_);
    };
    // An interactive run without --printer needs this entry as well; with it unset the host
    // refuses the run as a usage error.
    program_.interactive.printer = [](Session&) { return MakeDiscardingPrinter(); };
    // This setting alone turns a run with --keys or --plot from a headless one into a person's.
    program_.interactive.scriptedRuns = ScriptedRuns::kTypedAhead;
  }
  std::vector<int> seenAt_;
  int shows_ = 0;
};

TEST_F(TypedAheadRunTest, TheScriptsKeysComeFirstThenThePersons) {
  struct Case {
    std::vector<std::string> args;
    std::vector<uint16_t> keys;
    std::vector<int> seenAt;  // as in TypeaheadTest
  };
  // A scale of 100 is typed as its number of zeros, so Alt-S is followed by the key 2 (0x0332).
  // The second formula has Del (0x5300) after Alt-F to clear the first. An empty seenAt leaves the
  // tests unchecked for that case.
  const Case cases[] = {
      {{"--keys", "\"ab\" Enter"}, {0x1E61, 0x3062, 0x1C0D, 0x011B}, {0, 0, 0}},
      // @N shows the key to a test, as in a headless run.
      {{"--keys", "Alt-O @3 Enter"}, {0x1800, 0x1C0D, 0x011B}, {4, 0}},
      // --plot as the keys a person would type, Alt-S and its digit first.
      {{"--plot", "x", "--plot", "y", "--scale", "100"},
       {0x1C0D, 0x1F00, 0x0332, 0x2100, 0x2D78, 0x1C0D, 0x1900, 0x2100, 0x5300, 0x1579, 0x1C0D,
        0x1900, 0x011B},
       {}},
  };
  for (const Case& c : cases) {
    keys_.clear();
    seenAt_.clear();
    shows_ = 0;
    // The exit code is 7 and not 0, because the person's Esc ends the program where a headless run
    // would have run out of keys.
    EXPECT_EQ(Run(c.args), 7) << c.args[1] << ": " << err_.str();
    EXPECT_EQ(keys_, c.keys) << c.args[1];
    if (!c.seenAt.empty()) {
      EXPECT_EQ(seenAt_, c.seenAt) << c.args[1];
    }
    EXPECT_EQ(shows_, 1) << c.args[1] << ": the screen is shown once the script is used up";
    EXPECT_EQ(err_.str(), "");
  }
}

TEST_F(TypedAheadRunTest, OnlyKeysAreTypedAhead) {
  for (const std::string& token :
       {"snap:" + dir_.File("s.png"), "dump:" + dir_.File("d.json"), std::string("wait:100")}) {
    resets_ = 0;
    EXPECT_EQ(Run({"--keys", "Enter " + token}), kExitUsage) << token;
    // Searching backwards from position 0 can match only at the start, so this checks what the
    // message begins with and leaves room for the --help line. Enter is token 1, which makes the
    // refused one token 2.
    EXPECT_EQ(
        err_.str().rfind("kurvo: key script token 2 (" + token.substr(0, token.find(':') + 1) +
                             "): a key script typed ahead for a person takes keys only\n",
                         0),
        0u)
        << err_.str();
    // The script is refused before the program is reset or started.
    EXPECT_EQ(resets_, 0);
  }
  // The plot's formula check comes first, as without a person.
  EXPECT_EQ(Run({"--plot", "b?d"}), kExitOutputFailed);
  EXPECT_EQ(err_.str().rfind("kurvo: --plot 'b?d' does not compile", 0), 0u) << err_.str();
}

TEST_F(HostRunTest, SnapshotsFireAtTheNextWaitOrDelay) {
  std::string atDelay = dir_.File("delay.json");
  std::string atWait = dir_.File("wait.json");
  std::string last = dir_.File("last.json");
  // Each step has its own mark, so the mark in a dump names the step at which it fired. The first
  // wait takes Enter, the delay then writes the first dump at 2, the second wait takes the next
  // Enter, and the third wait writes the second dump at 4 before it takes its key.
  body_ = [] {
    Mark(1);
    WaitKey();
    Mark(2);
    platform::Delay(30);
    Mark(3);
    WaitKey();
    Mark(4);
    WaitKey();
    Mark(5);
    WaitKey();
  };
  ASSERT_EQ(
      Run({"--keys", "Enter dump:" + atDelay + " Enter dump:" + atWait + " Enter dump:" + last}),
      0);
  EXPECT_EQ(BdaMark(ReadDump(atDelay)), 2);
  EXPECT_EQ(BdaMark(ReadDump(atWait)), 4);
  // A snapshot at the very end fires at the wait that then finds no key.
  JsonValue end = ReadDump(last);
  // A dump asked for by the script is written while the program is still running, so it has
  // neither an ending nor an exit code.
  EXPECT_EQ(end.Find("end")->string, "snapshot");
  EXPECT_TRUE(end.Find("exitCode")->Is(JsonValue::Type::kNull));
}

TEST_F(HostRunTest, SnapAndScreenshotWritePngsOfTheScreen) {
  std::string snap = dir_.File("snap.png");
  std::string shot = dir_.File("shot.png");
  ASSERT_EQ(Run({"--keys", "snap:" + snap + " Enter", "--screenshot", shot}), 0) << err_.str();
  // The machine stays installed after RunHost returns, so its screen can still be scanned out for
  // the expected size. Only the sizes are compared, not the pixels.
  platform::Picture picture = platform::ScanOut(platform::CurrentMachine());
  for (const std::string& path : {snap, shot}) {
    int width = 0, height = 0;
    ASSERT_TRUE(host_testing::ReadPngSize(path, &width, &height)) << path;
    EXPECT_EQ(width, picture.width);
    EXPECT_EQ(height, picture.height);
  }
}

TEST_F(HostRunTest, UnreachedSnapshotIsReported) {
  std::string snap = dir_.File("never.png");
  // Esc ends the program before the snapshot's turn comes. That is reported on the error stream
  // with its token number, but the program's own code 7 stands.
  EXPECT_EQ(Run({"--keys", "Esc snap:" + snap}), 7);
  EXPECT_FALSE(host_testing::FileExists(snap));
  EXPECT_NE(err_.str().find("token 2"), std::string::npos) << err_.str();
}

// The stand-in prints through device PRN, then waits.
class PrinterRunTest : public HostRunTest {
 protected:
  PrinterRunTest() {
    // The wait at the end finds no key in these tests, so the run ends there once the bytes have
    // been sent.
    body_ = [] {
      platform::TextFile prn;
      prn.Assign("PRN");
      prn.Rewrite();
      for (uint8_t b : {0x1B, 0x33, 0x18, 0x1B, 0x4C, 0x02, 0x00, 0xFF, 0x81, 0x0D, 0x0A, 0x1B,
                        0x41, 0x0C, 0x1B, 0x02}) {
        prn.WriteByte(b);
      }
      platform::IoResult();
      WaitKey();
    };
  }
  // Has to equal the number of bytes in the list above, since the tests compare it with the file's
  // growth and with the dump's count.
  static constexpr int kBytes = 16;
};

TEST_F(PrinterRunTest, RawFileGetsTheBytesAppended) {
  std::string raw = dir_.File("out.prn");
  std::string dump = dir_.File("d.json");
  // The file has contents beforehand, to show that the printer adds to it and does not truncate
  // it: 3 old bytes and 16 new ones make 19.
  host_testing::WriteFile(raw, "old");
  ASSERT_EQ(Run({"--keys", "", "--printer", raw, "--dump", dump}), 0) << err_.str();
  std::string bytes = ReadFile(raw);
  ASSERT_EQ(bytes.size(), 3u + kBytes);
  EXPECT_EQ(bytes.substr(0, 3), "old");
  EXPECT_EQ(bytes.substr(3, 3), "\x1B\x33\x18");
  EXPECT_EQ(ReadDump(dump).Find("printerBytes")->number, kBytes);
}

TEST_F(PrinterRunTest, PngPathGetsThePrintedPage) {
  std::string page = dir_.File("page.png");
  // The name's ending alone selects a drawn page here instead of the raw bytes.
  ASSERT_EQ(Run({"--keys", "", "--printer", page}), 0) << err_.str();
  int width = 0, height = 0;
  ASSERT_TRUE(host_testing::ReadPngSize(page, &width, &height));
  EXPECT_EQ(width, 1920);
  // A further page would get a numbered name of its own; this little output stays on the first.
  EXPECT_FALSE(host_testing::FileExists(dir_.File("page-2.png")));
  EXPECT_EQ(err_.str(), "");
}

TEST_F(PrinterRunTest, CountsPrinterBytesWithoutAPrinter) {
  std::string dump = dir_.File("d.json");
  // Without --printer a headless run keeps the discarding printer that the session was made with,
  // and the bytes are still counted on their way to it.
  ASSERT_EQ(Run({"--keys", "", "--dump", dump}), 0);
  EXPECT_EQ(ReadDump(dump).Find("printerBytes")->number, kBytes);
}

TEST_F(HostRunTest, UsageErrorsExitTwoBeforeAnythingRuns) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  std::string missing = dir_.File("no/such/dir/keys.txt");
  // The cases fail at different stages: reading the options, parsing the script, opening the
  // script file and opening the printer. In "Enter Bogus Esc" the bad token starts after six
  // characters, hence column 7.
  const Case cases[] = {
      {{"--bogus"}, "kurvo: unknown option '--bogus'\n"},
      {{"--machine", "vgx", "--keys", ""}, "kurvo: --machine: unknown adapter"},
      {{"--keys", "Enter Bogus Esc"},
       "kurvo: key script token 2 'Bogus' (line 1, column 7): unknown key\n"},
      {{"--terminal", "--keys", ""}, "kurvo: --terminal is for interactive runs"},
      {{"--keys-file", missing}, "kurvo: cannot read the key script file"},
      {{"--keys", "", "--printer", dir_.File("no/dir/p.prn")}, "kurvo: cannot open the printer"},
  };
  for (const Case& c : cases) {
    resets_ = 0;
    EXPECT_EQ(Run(c.args), kExitUsage) << c.message;
    EXPECT_EQ(err_.str().rfind(c.message, 0), 0u) << err_.str();
    // One line, then the line that points to --help.
    const std::string tryHelp = "Try 'kurvo --help' for more information.\n";
    // The first line break must be followed by exactly the --help line, which proves that the
    // message itself takes a single line.
    EXPECT_EQ(err_.str().find('\n') + 1, err_.str().size() - tryHelp.size()) << err_.str();
    EXPECT_TRUE(err_.str().ends_with(tryHelp)) << err_.str();
    EXPECT_EQ(resets_, 0) << c.message;
  }
}

TEST_F(HostRunTest, KeyScriptFileIsReadWhole) {
  std::string script = dir_.File("keys.txt");
  // Line breaks and indentation separate tokens just as spaces do.
  host_testing::WriteFile(script, "\"a\"\nEnter\n  Esc\n");
  EXPECT_EQ(Run({"--keys-file", script}), 7);
  EXPECT_EQ(keys_, (std::vector<uint16_t>{0x1E61, 0x1C0D, 0x011B}));
}

TEST_F(HostRunTest, OutputThatCannotBeWrittenIsAFailure) {
  // The run itself goes well and would give 0; the failed write, found after the program has
  // ended, turns that into 1.
  EXPECT_EQ(Run({"--keys", "", "--dump", dir_.File("no/dir/d.json")}), kExitOutputFailed);
  EXPECT_NE(err_.str().find("cannot write the state dump"), std::string::npos) << err_.str();
  EXPECT_EQ(Run({"--keys", "", "--screenshot", dir_.File("no/dir/s.png")}), kExitOutputFailed);
  EXPECT_NE(err_.str().find("cannot write the screenshot"), std::string::npos) << err_.str();
}

TEST_F(HostRunTest, HelpAndVersion) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_EQ(out_.str().rfind("Usage: kurvo", 0), 0u);
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(out_.str(),
            "kurvo 1.0.0\nCopyright (c) 2026 The kurvo developers\n"
            "Free software under the MIT licence; there is no warranty.\n");
  // Both commands print and return without installing a machine or resetting the program.
  EXPECT_EQ(resets_, 0);
}

TEST_F(HostRunTest, FormulaCommandsReachTheProgram) {
  EXPECT_EQ(Run({"--compile", "Sin(x)"}), 0);
  EXPECT_EQ(out_.str(), "compiled Sin(x)\n");
  EXPECT_EQ(Run({"--compile", "bad"}), 1);
  // Whatever follows the formula is an X value, even when it looks like an option, so --scale is
  // given before --eval.
  EXPECT_EQ(Run({"--scale", "1000", "--eval", "x", "-4", "--x", "1e12"}), 0);
  EXPECT_EQ(out_.str(), "scale 1000 x [-4] [--x] [1e12]\n");
  // A run-time error report ends the command with its code.
  EXPECT_EQ(Run({"--eval", "overflow", "1"}), 205);
}

// Every formula is checked before anything runs; the first that fails ends
// the command with its message, and the run types those that pass.
TEST_F(HostRunTest, PlotFormulasAreCheckedByTheProgramFirst) {
  struct Case {
    const char* name;
    std::vector<std::string> formulas;
    int exitCode;
    std::vector<std::string> checked;
    std::string err;
    // Enter, then Alt-F, the formula, Enter and Alt-P (Alt-F Del ... for the
    // second); none when nothing ran.
    std::size_t keysTaken;
  };
  // The keys of the passing case add up as 1 for the first Enter, 4 for "x" (Alt-F, x, Enter,
  // Alt-P) and 10 for "Sin(x)" (Alt-F, Del, six characters, Enter, Alt-P). The caret is indented
  // by two spaces and then by the position less one. The tab rules it out, because it would not
  // line up under an escaped character.
  const Case cases[] = {
      {"all pass", {"x", "Sin(x)"}, 0, {"x", "Sin(x)"}, "", 1 + 4 + 10},
      {"a stop, shown under the formula",
       {"x", "x+?2", "never"},
       1,
       {"x", "x+?2"},
       "kurvo: --plot 'x+?2' does not compile: it stops at position 3\n"
       "  x+?2\n"
       "    ^\n",
       0},
      {"a stop in a formula that cannot be shown plainly",
       {"x\t?"},
       1,
       {"x\t?"},
       "kurvo: --plot 'x\\x09?' does not compile: it stops at position 3\n",
       0},
      {"a character the editor does not take",
       {"x$1", "never"},
       2,
       {"x$1"},
       "kurvo: --plot: the function line editor does not take the character $ (position 2)\n"
       "Try 'kurvo --help' for more information.\n",
       0},
      {"a stop comes before a refused character",
       {"$?"},
       1,
       {"$?"},
       "kurvo: --plot '$?' does not compile: it stops at position 2\n"
       "  $?\n"
       "   ^\n",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    checked_.clear();
    keys_.clear();
    resets_ = 0;
    // Each case has a file name of its own, so a picture left by an earlier case cannot be taken
    // for this one's.
    const std::string output = dir_.File(std::string(c.name) + ".png");
    std::vector<std::string> args;
    for (const std::string& formula : c.formulas) {
      args.push_back("--plot");
      args.push_back(formula);
    }
    args.push_back("-o");
    args.push_back(output);
    EXPECT_EQ(Run(args), c.exitCode);
    EXPECT_EQ(checked_, c.checked);
    EXPECT_EQ(err_.str(), c.err);
    EXPECT_EQ(host_testing::FileExists(output), c.exitCode == 0);
    // A refused formula ends the command before the program is reset, while a passing list starts
    // it once, however many formulas it has.
    EXPECT_EQ(resets_, c.exitCode == 0 ? 1 : 0);
    EXPECT_EQ(keys_.size(), c.keysTaken);
  }
}

}  // namespace
}  // namespace host
