// How a window run ends when something other than the person ends it: its
// window destroyed by another client while a window manager (openbox)
// manages it, its X connection killed (xdotool windowkill), a signal, also
// while the X server serves another client alone.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/testing/json_reader.h"
#include "host/testing/temp_dir.h"
#include "tests/child_process.h"
#include "tests/x_window.h"

namespace kurvo_tests {
namespace {

class WindowEndingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "openbox"}) {
      if (!OnPath(tool)) {
        GTEST_SKIP() << tool << " is not installed (Debian packages xvfb, xdotool and openbox)";
      }
    }
    ASSERT_TRUE(StartXvfb(&xvfb_, &display_)) << "Xvfb did not start";
  }

  void StartWindowManager() {
    ChildSetup setup;
    setup.args = {"openbox", "--sm-disable"};
    setup.setEnv = {"DISPLAY=" + display_};
    ASSERT_TRUE(windowManager_.Start(setup));
    ASSERT_TRUE(WaitUntil(30000, [&] { return WindowManagerRuns(display_); }))
        << "openbox did not start";
  }

  // Starts kurvo with its dump at the end in end.json and waits for its
  // window to show the first picture.
  void StartKurvo() {
    ChildSetup setup;
    setup.args = {KURVO_BINARY, "--dump", "end.json"};
    setup.workDir = dir_.path();
    setup.setEnv = {"DISPLAY=" + display_};
    setup.unsetEnv = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    setup.stderrPath = dir_.File("err.txt");
    ASSERT_TRUE(kurvo_.Start(setup));
    bool ended = false;
    ASSERT_TRUE(WaitUntil(60000,
                          [&] {
                            ended = kurvo_.Wait(0) != -1;
                            if (ended) return true;
                            std::istringstream found(
                                RunTool({"xdotool", "search", "--name", "^kurvo - "},
                                        {"DISPLAY=" + display_})
                                    .value_or(""));
                            std::string window;
                            while (std::getline(found, window)) {
                              if (WindowShowsPicture(display_, std::stoul(window)))
                                window_ = window;
                            }
                            return !window_.empty();
                          }))
        << "no kurvo window: " << Err();
    ASSERT_FALSE(ended) << "kurvo ended: " << Err();
  }

  std::string Err() { return host_testing::ReadFile(dir_.File("err.txt")); }

  // The end the dump records, or why there is none.
  std::string DumpEnd() {
    host_testing::JsonValue dump;
    std::string error;
    if (!host_testing::ParseJson(host_testing::ReadFile(dir_.File("end.json")), &dump, &error)) {
      return "no dump: " + error;
    }
    const host_testing::JsonValue* end = dump.Find("end");
    return end != nullptr ? end->string : "no end";
  }

  // The signal that ended kurvo, waited for as long as a hang takes to
  // show; 0 when it ended otherwise or not.
  int EndingSignal() { return kurvo_.Wait(30000) == -2 ? kurvo_.endingSignal() : 0; }

  Child xvfb_;
  Child windowManager_;
  std::string display_;
  host_testing::TempDir dir_;
  Child kurvo_;
  std::string window_;
};

// Destroyed by another client while a window manager manages it, the
// window ends the run as closing it does: exit status 0, the outputs
// written.
TEST_F(WindowEndingTest, AWindowDestroyedUnderAWindowManagerEndsTheRunAsClosingIt) {
  ASSERT_NO_FATAL_FAILURE(StartWindowManager());
  ASSERT_NO_FATAL_FAILURE(StartKurvo());
  ASSERT_TRUE(DestroyWindow(display_, std::stoul(window_)));
  EXPECT_EQ(kurvo_.Wait(30000), 0) << Err();
  EXPECT_EQ(Err(), "");
  EXPECT_EQ(DumpEnd(), "closed");
}

// With its connection to the X server killed, the run ends with one line
// that says so and exit status 1, the outputs written.
TEST_F(WindowEndingTest, ALostConnectionToTheDisplayEndsTheRunWithAMessage) {
  ASSERT_NO_FATAL_FAILURE(StartWindowManager());
  ASSERT_NO_FATAL_FAILURE(StartKurvo());
  ASSERT_TRUE(RunTool({"xdotool", "windowkill", window_}, {"DISPLAY=" + display_}));
  EXPECT_EQ(kurvo_.Wait(30000), 1) << Err();
  EXPECT_EQ(Err(), "kurvo: the connection to the display was lost\n");
  EXPECT_EQ(DumpEnd(), "closed");
}

// INT, TERM and HUP end a window run as the signal does, after the window
// is closed and the outputs are written; and within a second even when the
// X server serves another client alone, so that SDL's calls on the way out
// wait without end.
TEST_F(WindowEndingTest, SignalsEndAWindowRunWhateverTheDisplayDoes) {
  struct Case {
    int signal;
    bool serverGrabbed;
  };
  const Case cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false},
                        {SIGTERM, true},  {SIGINT, true},  {SIGHUP, true}};
  for (const Case& c : cases) {
    const std::string what =
        std::string(::strsignal(c.signal)) + (c.serverGrabbed ? ", the server grabbed" : "");
    std::filesystem::remove(dir_.File("end.json"));
    window_.clear();
    ASSERT_NO_FATAL_FAILURE(StartKurvo());
    std::unique_ptr<ServerGrab> grab;
    if (c.serverGrabbed) {
      grab = std::make_unique<ServerGrab>(display_);
      ASSERT_TRUE(grab->held());
    }
    ASSERT_EQ(::kill(kurvo_.pid(), c.signal), 0);
    const int ending = EndingSignal();
    grab.reset();
    EXPECT_EQ(ending, c.signal) << what << ": " << Err();
    if (!c.serverGrabbed) {
      EXPECT_EQ(DumpEnd(), "closed") << what;
    }
    kurvo_.Kill();
  }
}

}  // namespace
}  // namespace kurvo_tests
