// kurvo in a window, driven as a person would: a virtual X server (Xvfb),
// keys typed with xdotool, the window closed as a window manager closes it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/testing/json_reader.h"
#include "host/testing/temp_dir.h"
#include "tests/child_process.h"
#include "tests/image_files.h"
#include "tests/x_window.h"

namespace kurvo_tests {
namespace {

using host_testing::JsonValue;

class WindowFrontendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool"}) {
      if (!OnPath(tool)) {
        GTEST_SKIP() << tool << " is not installed (Debian packages xvfb and xdotool)";
      }
    }
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ChildSetup setup;
    // -noreset: the server goes on as it is when its last client leaves.
    // Otherwise it starts afresh then, refusing connections meanwhile, and
    // one xdotool that came and went before kurvo connected made kurvo
    // find no display. -br: a black root window, so that a window nothing
    // has drawn in yet is black too, not the root's pattern.
    setup.args = {"Xvfb",         "-displayfd", "3",        "-screen",   "0",
                  "1280x1024x24", "-br",        "-noreset", "-nolisten", "tcp"};
    setup.fd3 = fds[1];
    ASSERT_TRUE(xvfb_.Start(setup));
    ::close(fds[1]);
    // The server names its display once it is ready for clients.
    std::string number;
    pollfd ready = {fds[0], POLLIN, 0};
    char c;
    while (::poll(&ready, 1, 15000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display_ = ":" + number;
  }

  std::optional<std::string> Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return RunTool(args, {"DISPLAY=" + display_});
  }

  std::map<std::string, int> WindowGeometry(const std::string& window) {
    std::map<std::string, int> geometry;
    std::optional<std::string> shell = Xdotool({"getwindowgeometry", "--shell", window});
    std::istringstream lines(shell.value_or(""));
    std::string line;
    while (std::getline(lines, line)) {
      const std::size_t equals = line.find('=');
      if (equals != std::string::npos) {
        geometry[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
      }
    }
    return geometry;
  }

  // Starts kurvo in the test's folder, with its error stream in err.txt,
  // and waits until its window shows the first picture. The map watch
  // starts before kurvo, so it sees every window kurvo shows.
  void StartKurvo(const std::vector<std::string>& args,
                  const std::vector<std::string>& environment = {}) {
    mapWatch_ = std::make_unique<MapWatch>(display_);
    ASSERT_TRUE(mapWatch_->watching());
    ChildSetup setup;
    setup.args = {KURVO_BINARY};
    setup.args.insert(setup.args.end(), args.begin(), args.end());
    setup.workDir = dir_.path();
    setup.setEnv = {"DISPLAY=" + display_};
    setup.setEnv.insert(setup.setEnv.end(), environment.begin(), environment.end());
    setup.unsetEnv = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    setup.stderrPath = dir_.File("err.txt");
    ASSERT_TRUE(kurvo_.Start(setup));
    bool ended = false;
    ASSERT_TRUE(WaitUntil(
        60000,
        [&] {
          ended = kurvo_.Wait(0) != -1;
          if (ended) return true;
          std::istringstream found(Xdotool({"search", "--name", "^kurvo - "}).value_or(""));
          std::string window;
          while (std::getline(found, window)) {
            if (WindowShowsPicture(display_, std::stoul(window))) {
              window_ = window;
              return true;
            }
          }
          return false;
        }))
        << "no kurvo window: " << Err();
    ASSERT_FALSE(ended) << "kurvo ended: " << Err();
  }

  std::string Err() { return host_testing::ReadFile(dir_.File("err.txt")); }

  // The screenshots kurvo has said it saved, in order.
  std::vector<std::string> Screenshots() {
    std::vector<std::string> paths;
    std::istringstream lines(Err());
    const std::string saved = "kurvo: screenshot saved to ";
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind(saved, 0) == 0) paths.push_back(line.substr(saved.size()));
    }
    return paths;
  }

  // Types the keys, then F12, and waits for the screenshot it saves: kurvo
  // looks at the window's events only where the PC waits (for a key, at a
  // key test, in a delay), and F12 waits its turn behind the keys before
  // it, so once the screenshot is there kurvo has taken every key typed
  // before it. Returns the screenshot's path.
  std::string TypeAndWait(const std::vector<std::string>& keys) {
    const std::size_t before = Screenshots().size();
    std::vector<std::string> args = {"key"};
    args.insert(args.end(), keys.begin(), keys.end());
    args.push_back("F12");
    if (!Xdotool(args)) return "";
    std::vector<std::string> shots;
    WaitUntil(60000, [&] {
      shots = Screenshots();
      return shots.size() > before;
    });
    return shots.size() == before + 1 ? shots.back() : "";
  }

  // Gives the window the focus and waits until kurvo takes its keys. Keys
  // must wait for this: SDL takes the focus when it reads its events, at
  // kurvo's first key wait, and asks the X server then which keys are held
  // down, so a key typed before that may come with a modifier held for a
  // later one (Return as Shift-Return). F12 on its own comes through
  // either way.
  void FocusAndWaitForKurvo() {
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", window_}));
    ASSERT_NE(TypeAndWait({}), "") << Err();
  }

  Child xvfb_;
  std::string display_;
  host_testing::TempDir dir_;
  Child kurvo_;
  std::string window_;
  std::unique_ptr<MapWatch> mapWatch_;
};

uint32_t MostCommonColour(const RgbImage& image, uint32_t except) {
  std::map<uint32_t, int> counts;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) ++counts[image.At(x, y)];
  }
  uint32_t best = 0;
  int bestCount = -1;
  for (const auto& [colour, count] : counts) {
    if (colour != except && count > bestCount) {
      best = colour;
      bestCount = count;
    }
  }
  return best;
}

int Field(const JsonValue& dump, const char* name) {
  const JsonValue* program = dump.Find("program");
  const JsonValue* geometry = program ? program->Find("geometry") : nullptr;
  const JsonValue* value = geometry ? geometry->Find(name) : nullptr;
  return value ? static_cast<int>(value->number) : -1;
}

// A typed formula is plotted, and closing the window ends the run.
TEST_F(WindowFrontendTest, TypedFormulaIsPlotted) {
  ASSERT_NO_FATAL_FAILURE(StartKurvo({"--dump", "end.json"}));
  const std::string window = window_;
  // A window wider than 4:3: the picture keeps its shape in the middle.
  ASSERT_TRUE(Xdotool({"windowsize", "--sync", window, "1000", "600"}));
  ASSERT_NO_FATAL_FAILURE(FocusAndWaitForKurvo());
  ASSERT_EQ(Screenshots(), std::vector<std::string>{dir_.File("kurvo-screen-1.png")}) << Err();

  ASSERT_NE(TypeAndWait({"Return", "alt+f"}), "") << Err();
  ASSERT_TRUE(Xdotool({"type", "(x/2)+Sin(x)"}));
  // F12 waits its turn behind Alt-P, so the screenshot shows the plot.
  const std::string plot = TypeAndWait({"Return", "alt+p"});
  ASSERT_EQ(plot, dir_.File("kurvo-screen-3.png")) << Err();
  RgbImage shot;
  std::string error;
  ASSERT_TRUE(ReadPngRgb(plot, &shot, &error)) << error;
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 480);

  // What the window shows: the picture stretched into the 4:3 box of the
  // window (800x600 in 1000x600), black around it, nearest pixels.
  if (OnPath("xwd")) {
    std::optional<std::string> dump = RunTool({"xwd", "-root", "-silent"}, {"DISPLAY=" + display_});
    RgbImage root;
    ASSERT_TRUE(dump && ParseXwd(*dump, &root, &error)) << error;
    std::map<std::string, int> at = WindowGeometry(window);
    ASSERT_EQ(at["WIDTH"], 1000);
    ASSERT_EQ(at["HEIGHT"], 600);
    const int boxX = at["X"] + 100;
    const int boxY = at["Y"];
    int same = 0;
    int samples = 0;
    for (int sy = 1; sy < 480; sy += 7) {
      for (int sx = 1; sx < 640; sx += 5) {
        const int x = boxX + (2 * sx + 1) * 800 / 1280;
        const int y = boxY + (2 * sy + 1) * 600 / 960;
        ++samples;
        same += root.At(x, y) == shot.At(sx, sy);
      }
    }
    EXPECT_GT(same, samples * 97 / 100) << same << " of " << samples;
    EXPECT_EQ(root.At(at["X"] + 50, at["Y"] + 300), 0u) << "black beside the box";
    EXPECT_NE(root.At(at["X"] + 110, at["Y"] + 300), 0u) << "the picture inside it";
  } else {
    std::cout
        << "[  NOTE    ] xwd (Debian x11-apps) is missing: the window itself is not checked\n";
  }

  ASSERT_TRUE(SendDeleteWindow(display_, std::stoul(window)));
  EXPECT_EQ(kurvo_.Wait(30000), 0) << Err();

  JsonValue dump;
  ASSERT_TRUE(host_testing::ParseJson(host_testing::ReadFile(dir_.File("end.json")), &dump, &error))
      << error;
  EXPECT_EQ(dump.Find("end")->string, "closed");
  ASSERT_EQ(Field(dump, "pixelWidth"), 640);

  // The frame: dotted axes through the origin; the curve: (x/2)+Sin(x)
  // with ten tick spacings to ten units.
  const uint32_t background = MostCommonColour(shot, 0xFFFFFFFF);
  const uint32_t foreground = MostCommonColour(shot, background);
  const int originX = Field(dump, "originX");
  const int originY = Field(dump, "originY");
  const int tick = Field(dump, "xTickSpacing");
  const int yTick = Field(dump, "yTickSpacing");
  const int leftMargin = Field(dump, "leftMargin");
  int onXAxis = 0;
  for (int x = leftMargin; x < 630; ++x) onXAxis += shot.At(x, originY) == foreground;
  int onYAxis = 0;
  for (int y = 40; y < 440; ++y) onYAxis += shot.At(originX, y) == foreground;
  EXPECT_GT(onXAxis, (630 - leftMargin) / 5);
  EXPECT_GT(onYAxis, 400 / 5);

  int columns = 0;
  int onCurve = 0;
  for (int x = leftMargin + 16; x < 620; ++x) {
    if (std::abs(x - originX) < 24) continue;
    const double units = static_cast<double>(x - originX) / tick;
    const int row = originY - static_cast<int>(std::lround((units / 2 + std::sin(units)) * yTick));
    ++columns;
    bool found = false;
    for (int y = row - 3; y <= row + 3; ++y) found = found || shot.At(x, y) == foreground;
    onCurve += found;
  }
  EXPECT_GT(onCurve, columns * 95 / 100) << onCurve << " of " << columns;
}

// The window is shown once, ready to draw (SDL makes the window again for
// a GL renderer: made visible at once, the desktop would show it, take it
// away and show it again), with the machine in its title and the icon
// drawn from kurvo's screen at build time.
TEST_F(WindowFrontendTest, WindowAppearsOnceWithTitleAndIcon) {
  ASSERT_NO_FATAL_FAILURE(StartKurvo({"--machine", "ega"}));
  const unsigned long window = std::stoul(window_);
  EXPECT_EQ(mapWatch_->TopLevelMaps(), 1);
  EXPECT_EQ(WindowTitle(display_, window), "kurvo - EGA");

  WindowIconPicture icon;
  ASSERT_TRUE(ReadWindowIcon(display_, window, &icon));
  RgbImage drawn;
  std::string error;
  ASSERT_TRUE(ReadPngRgb(KURVO_ICON_DIR "/64x64/apps/kurvo.png", &drawn, &error)) << error;
  ASSERT_EQ(icon.width, drawn.width);
  ASSERT_EQ(icon.height, drawn.height);
  int differing = 0;
  for (int y = 0; y < drawn.height; ++y) {
    for (int x = 0; x < drawn.width; ++x) {
      differing += icon.pixels[static_cast<std::size_t>(y) * icon.width + x] != drawn.At(x, y);
    }
  }
  EXPECT_EQ(differing, 0);

  ASSERT_TRUE(SendDeleteWindow(display_, window));
  EXPECT_EQ(kurvo_.Wait(30000), 0) << Err();
  EXPECT_EQ(mapWatch_->TopLevelMaps(), 1);
}

// Started from the desktop's menu, kurvo runs in the home folder: F12 saves
// into the pictures folder, and the title says so for a few seconds.
TEST_F(WindowFrontendTest, AtHomeF12SavesInThePicturesFolderAndTheTitleSaysWhere) {
  ASSERT_EQ(::mkdir(dir_.File("Bilder").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir_.File("config").c_str(), 0755), 0);
  host_testing::WriteFile(dir_.File("config/user-dirs.dirs"),
                          "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  ASSERT_NO_FATAL_FAILURE(StartKurvo(
      {"--crop", "graph"}, {"HOME=" + dir_.path(), "XDG_CONFIG_HOME=" + dir_.File("config")}));
  const unsigned long window = std::stoul(window_);
  ASSERT_NO_FATAL_FAILURE(FocusAndWaitForKurvo());
  ASSERT_NE(TypeAndWait({"Return"}), "") << Err();
  const std::string shot = dir_.File("Bilder/kurvo-screen-2.png");
  ASSERT_EQ(Screenshots(), (std::vector<std::string>{dir_.File("Bilder/kurvo-screen-1.png"), shot}))
      << Err();
  EXPECT_FALSE(host_testing::FileExists(dir_.File("kurvo-screen-1.png")));
  EXPECT_TRUE(WaitUntil(30000, [&] {
    return WindowTitle(display_, window) == "kurvo - VGA - screenshot saved to " + shot;
  })) << WindowTitle(display_, window);
  EXPECT_TRUE(WaitUntil(30000, [&] { return WindowTitle(display_, window) == "kurvo - VGA"; }))
      << WindowTitle(display_, window);
  // The graph's rows of the VGA's 640x480, as --crop asks.
  int width = 0, height = 0;
  ASSERT_TRUE(host_testing::ReadPngSize(shot, &width, &height));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 448);

  ASSERT_TRUE(SendDeleteWindow(display_, window));
  EXPECT_EQ(kurvo_.Wait(30000), 0) << Err();
}

// Another client destroying the window (as a window manager's "kill" or
// a script may) ends the run as closing it does, without Xlib's error
// report.
TEST_F(WindowFrontendTest, DestroyedWindowEndsTheRun) {
  ASSERT_NO_FATAL_FAILURE(StartKurvo({"--dump", "end.json"}));
  ASSERT_NO_FATAL_FAILURE(FocusAndWaitForKurvo());
  ASSERT_TRUE(DestroyWindow(display_, std::stoul(window_)));
  EXPECT_EQ(kurvo_.Wait(30000), 0) << Err();
  EXPECT_EQ(Err(), "kurvo: screenshot saved to " + dir_.File("kurvo-screen-1.png") + "\n");
  JsonValue dump;
  std::string error;
  ASSERT_TRUE(host_testing::ParseJson(host_testing::ReadFile(dir_.File("end.json")), &dump, &error))
      << error;
  EXPECT_EQ(dump.Find("end")->string, "closed");
  EXPECT_EQ(dump.Find("biosMode")->number, 3) << "the title screen's text mode";
}

// The file the dynamic loader opens for SDL 2 (ldconfig's cache, where
// dlopen looks), with its links followed; empty when there is none.
std::string SdlLibraryFile() {
  std::istringstream cache(RunTool({"ldconfig", "-p"}).value_or(""));
  std::string line;
  while (std::getline(cache, line)) {
    const std::size_t arrow = line.find(" => ");
    if (line.find("libSDL2-2.0.so.0 (") == std::string::npos || arrow == std::string::npos)
      continue;
    char resolved[PATH_MAX];
    if (::realpath(line.substr(arrow + 4).c_str(), resolved) != nullptr) return resolved;
  }
  return "";
}

// A pseudo-terminal's far end: what kurvo writes to it is there to read.
class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
      const char* name = ::ptsname(master_);
      if (name != nullptr) path_ = name;
    }
  }
  ~Pty() {
    if (master_ >= 0) ::close(master_);
  }
  const std::string& path() const { return path_; }
  // What was written so far.
  std::string Read() {
    std::string text;
    char buffer[4096];
    pollfd ready = {master_, POLLIN, 0};
    while (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

 private:
  int master_ = -1;
  std::string path_;
};

// Without SDL 2 (hidden here from kurvo alone, in a mount namespace of its
// own, which needs root) `kurvo --window`, the desktop entry's command,
// cannot open its window: the reason names the package to install. Where
// the error stream goes to nobody (a file here, as from a desktop's menu)
// kurvo also shows it in a window of its own and ends, as a usage error,
// once the person is done with that window, whichever way; a terminal
// shows the stream itself, so there kurvo opens no window and ends at once.
TEST_F(WindowFrontendTest, WithoutSdlTheReasonNamesThePackageAndShowsWhereNobodyReadsErrors) {
  const std::string library = SdlLibraryFile();
  if (library.empty()) GTEST_SKIP() << "SDL 2 is not installed (Debian package libsdl2-2.0-0)";
  if (!RunTool({"unshare", "--mount", "true"})) {
    GTEST_SKIP()
        << "kurvo cannot be given a mount namespace of its own (unshare --mount needs root)";
  }
  struct Case {
    const char* name;
    bool errorsToTerminal;
    std::function<bool(const std::string& window)> dismiss;  // none: no window expected
  };
  const Case cases[] = {
      {"closed", false,
       [&](const std::string& window) { return SendDeleteWindow(display_, std::stoul(window)); }},
      {"a key", false,
       [&](const std::string& window) {
         return Xdotool({"windowfocus", "--sync", window}) && Xdotool({"key", "Return"});
       }},
      {"destroyed", false,
       [&](const std::string& window) { return DestroyWindow(display_, std::stoul(window)); }},
      {"errors in a terminal", true, nullptr},
  };
  const std::string reason = "kurvo: cannot open a window: SDL 2 could not be loaded (";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_testing::TempDir dir;
    Pty terminal;
    ASSERT_FALSE(terminal.path().empty());
    MapWatch maps(display_);
    ASSERT_TRUE(maps.watching());
    Child kurvo;
    ChildSetup setup;
    setup.args = {"unshare",
                  "--mount",
                  "sh",
                  "-c",
                  "mount --bind /dev/null \"$1\" && shift && exec \"$@\"",
                  "sh",
                  library,
                  KURVO_BINARY,
                  "--window"};
    setup.workDir = dir.path();
    setup.setEnv = {"DISPLAY=" + display_};
    setup.unsetEnv = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    setup.stderrPath = c.errorsToTerminal ? terminal.path() : dir.File("err.txt");
    ASSERT_TRUE(kurvo.Start(setup));

    if (c.dismiss) {
      std::string window;
      ASSERT_TRUE(WaitUntil(60000, [&] {
        window = Xdotool({"search", "--onlyvisible", "--name", "^kurvo$"}).value_or("");
        return !window.empty() || kurvo.Wait(0) != -1;
      }));
      ASSERT_FALSE(window.empty())
          << "kurvo ended without showing why: " << host_testing::ReadFile(dir.File("err.txt"));
      window = window.substr(0, window.find('\n'));
      EXPECT_EQ(kurvo.Wait(0), -1) << "kurvo should wait while its message shows";
      ASSERT_TRUE(c.dismiss(window));
    }
    EXPECT_EQ(kurvo.Wait(30000), 2);
    const std::string err =
        c.errorsToTerminal ? terminal.Read() : host_testing::ReadFile(dir.File("err.txt"));
    EXPECT_EQ(err.rfind(reason, 0), 0u) << err;
    EXPECT_NE(err.find("libSDL2-2.0.so.0: "), std::string::npos) << err;
    EXPECT_NE(err.find("; install it (the package libsdl2-2.0-0 on Debian and Ubuntu)"),
              std::string::npos)
        << err;
    EXPECT_EQ(maps.TopLevelMaps(), c.dismiss ? 1 : 0);
  }
}

// Needs neither Xvfb nor a terminal: kurvo finds no screen for the run
// and says how to run it instead, or refuses what cannot work.
TEST(InteractiveStartTest, WithoutAScreenItIsAUsageError) {
  struct Case {
    std::vector<std::string> args;
    const char* start;                // of the message
    std::vector<const char*> naming;  // further on in it
  };
  const Case cases[] = {
      {{},
       "kurvo: no window could be opened (",
       {"and no terminal to run in", "--keys SCRIPT or --keys-file FILE"}},
      {{"--terminal"},
       "kurvo: no terminal to run in (standard input and output are not both a terminal)",
       {"--keys SCRIPT"}},
      {{"--window"}, "kurvo: cannot open a window: ", {}},
      {{"--terminal", "--printer", "-"}, "kurvo: --printer - writes to standard output", {}},
  };
  for (const Case& c : cases) {
    host_testing::TempDir dir;
    Child kurvo;
    ChildSetup setup;
    setup.args = {KURVO_BINARY};
    setup.args.insert(setup.args.end(), c.args.begin(), c.args.end());
    setup.workDir = dir.path();
    setup.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    setup.setEnv = {"SDL_VIDEODRIVER=x11"};
    setup.stderrPath = dir.File("err.txt");
    ASSERT_TRUE(kurvo.Start(setup));
    EXPECT_EQ(kurvo.Wait(15000), 2) << c.start;
    const std::string err = host_testing::ReadFile(setup.stderrPath);
    EXPECT_EQ(err.rfind(c.start, 0), 0u) << err;
    for (const char* part : c.naming) EXPECT_NE(err.find(part), std::string::npos) << err;
    // One line, then the line that points to --help.
    const std::string tryHelp = "Try 'kurvo --help' for more information.\n";
    EXPECT_TRUE(err.ends_with(tryHelp)) << err;
    EXPECT_EQ(err.find('\n') + 1, err.size() - tryHelp.size()) << err;
  }
}

}  // namespace
}  // namespace kurvo_tests
