// The pictures kurvo writes, read back with libpng: the one-command plot,
// the shape of screenshots (pHYs, --zoom, --aspect) and recordings.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/testing/temp_dir.h"
#include "tests/image_files.h"
#include "tests/kurvo_process.h"

namespace kurvo_tests {
namespace {

// Each test runs kurvo as a separate process and then judges it by its exit code, its error text
// and the files it left behind. Expected pictures are not stored: where pictures are compared,
// they come from two or more runs that must agree, such as a plot against a key script or a
// recording against snapshots. The helpers share dir_: Run passes its path along, File names a
// path in it, and Read and Image load what an earlier run wrote there, so the run must come first.
// Every test gets a new fixture, but cases looped within one test reuse and overwrite the same
// file names.
class PicturesTest : public ::testing::Test {
 protected:
  ProcessResult Run(const std::vector<std::string>& args) {
    return RunKurvoProcess(args, dir_.path());
  }
  std::string File(const std::string& name) const { return dir_.File(name); }
  std::string Read(const std::string& name) const { return host_testing::ReadFile(File(name)); }
  // A failed read is recorded but does not stop the test, because a function that returns a value
  // cannot use ASSERT. Callers that walk the pixels by fixed sizes assert the width or height
  // first.
  RgbImage Image(const std::string& name) {
    RgbImage image;
    std::string error;
    EXPECT_TRUE(ReadPngRgb(File(name), &image, &error)) << name << ": " << error;
    return image;
  }
  // The screen of a key script run, as --screenshot writes it.
  std::string Screenshot(const std::vector<std::string>& args, const std::string& name) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--screenshot", File(name)});
    const ProcessResult result = Run(all);
    // This too only records a failure, so the caller still gets whatever Read returns and has to
    // check it if an empty result matters.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return Read(name);
  }

  host_testing::TempDir dir_;
};

// The dots lit (not the ground of the top left corner's colour) in image.
int LitDots(const RgbImage& image) {
  int lit = 0;
  for (int y = 0; y < image.height; ++y) {
    // The ground is sampled on the left edge at half height, (0, 240) in a 480-line picture, so a
    // curve or axis passing through that dot would turn the count round.
    for (int x = 0; x < image.width; ++x) lit += image.At(x, y) != image.At(0, image.height / 2);
  }
  return lit;
}

TEST_F(PicturesTest, PlotIsTheKeyScriptRunByteForByte) {
  struct Case {
    const char* name;
    std::vector<std::string> plotArgs;
    std::string keys;
  };
  const Case cases[] = {
      {"one formula", {"--plot", "(x/2)+Sin(x)"}, "Enter Alt-F \"(x/2)+Sin(x)\" Enter Alt-P"},
      {"two overlaid",
       {"--plot", "x", "--plot", "x*x/5"},
       "Enter Alt-F \"x\" Enter Alt-P Alt-F Del \"x*x/5\" Enter Alt-P"},
      {"a scale",
       {"--plot", "x*x", "--scale", "100"},
       "Enter Alt-S \"2\" Alt-F \"x*x\" Enter Alt-P"},
      {"on a CGA", {"--machine", "cga", "--plot", "Cos(x)"}, "Enter Alt-F \"Cos(x)\" Enter Alt-P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.plotArgs;
    args.insert(args.end(), {"-o", File("plot.png")});
    const ProcessResult plot = Run(args);
    EXPECT_EQ(plot.exitCode, 0) << plot.err;
    EXPECT_EQ(plot.err, "");
    std::vector<std::string> keyArgs = {"--keys", c.keys};
    // Both runs must use the same machine to be comparable. The test looks only at the first
    // argument and always passes "cga", so a new case for another machine needs a change here as
    // well.
    if (c.plotArgs[0] == "--machine") keyArgs.insert(keyArgs.end(), {"--machine", "cga"});
    const std::string keys = Screenshot(keyArgs, "keys.png");
    // Two empty strings would compare equal below, so an unread screenshot has to end the test
    // here.
    ASSERT_FALSE(keys.empty());
    // Comparing the bytes covers the PNG's compression and its pixel shape as well as its dots.
    // Using EXPECT_TRUE keeps the binary data out of a failure message.
    EXPECT_TRUE(Read("plot.png") == keys) << "the plot differs from the key script's screen";
  }
}

TEST_F(PicturesTest, OverlaidPlotsKeepEveryCurve) {
  ASSERT_EQ(Run({"--plot", "x", "-o", File("x.png")}).exitCode, 0);
  ASSERT_EQ(Run({"--plot", "0-x", "-o", File("minus.png")}).exitCode, 0);
  ASSERT_EQ(Run({"--plot", "x", "--plot", "0-x", "-o", File("both.png")}).exitCode, 0);
  const RgbImage x = Image("x.png"), minus = Image("minus.png"), both = Image("both.png");
  ASSERT_EQ(both.width, 640);
  // Between the status line and the function line, whose texts differ.
  int missing = 0;
  // Rows 0 to 15 and 464 to 479 are left out, which leaves 448 rows of the graph.
  for (int y = 16; y < 464; ++y) {
    for (int x0 = 0; x0 < 640; ++x0) {
      const uint32_t ground = x.At(0, 240);
      // A dot lit in either single plot must have the same colour in the overlaid one. Where both
      // single plots light a dot, their colours must therefore agree, or at least one of the two
      // counts goes up.
      if (x.At(x0, y) != ground && both.At(x0, y) != x.At(x0, y)) ++missing;
      if (minus.At(x0, y) != ground && both.At(x0, y) != minus.At(x0, y)) ++missing;
    }
  }
  EXPECT_EQ(missing, 0);
  // The second formula must add dots of its own, which a count of zero missing dots does not show
  // by itself.
  EXPECT_GT(LitDots(both), LitDots(x));
}

// A formula that does not compile is reported with its stop position.
TEST_F(PicturesTest, BadFormulaIsReportedWithItsPosition) {
  struct Case {
    const char* formula;
    const char* position;  // as --compile gives it
  };
  for (const Case& c : {Case{"x,2", "2"}, Case{"2+Foo(x)", "3"}, Case{"x+", "1"}}) {
    SCOPED_TRACE(c.formula);
    const ProcessResult compile = Run({"--compile", c.formula});
    EXPECT_NE(compile.out.find(std::string("position=") + c.position + "\n"), std::string::npos)
        << compile.out;
    const ProcessResult plot = Run({"--plot", "x", "--plot", c.formula, "-o", File("bad.png")});
    EXPECT_EQ(plot.exitCode, 1);
    EXPECT_EQ(plot.err.rfind(std::string("kurvo: --plot '") + c.formula +
                                 "' does not compile: it stops at position " + c.position + "\n",
                             0),
              0u)
        << plot.err;
    EXPECT_FALSE(host_testing::FileExists(File("bad.png")));
  }
}

TEST_F(PicturesTest, PlotToStandardOutputGoesDownAPipe) {
  ASSERT_EQ(Run({"--plot", "Sin(x)*5", "-o", File("file.png")}).exitCode, 0);
  // The command goes through a shell, so the single quotes are needed to keep the parentheses and
  // the asterisk of the formula literal.
  const std::string command = std::string("'") + KURVO_BINARY + "' --plot 'Sin(x)*5' -o -";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string bytes;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.append(buffer, got);
  // The pipe is read to its end before it is closed. The result is the command's wait status,
  // which is 0 only if it exited with 0.
  EXPECT_EQ(::pclose(pipe), 0);
  RgbImage image;
  std::string error;
  ASSERT_TRUE(ReadPngRgbFromMemory(bytes, &image, &error)) << error;
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 480);
  EXPECT_TRUE(bytes == Read("file.png"));
}

TEST_F(PicturesTest, ScreenshotsSayTheShapeOfTheirPixels) {
  struct Case {
    const char* machine;
    const char* keys;
    uint32_t across, down;  // pixels a unit: the display's 4:3 over the dots
  };
  // For w x h dots on a 4:3 display the ratio is 3w to 4h in lowest terms. With 640x350 that is
  // 1920 to 1400, and dividing by 40 gives 48 to 35; with 720x348 it is 2160 to 1392, and dividing
  // by 48 gives 45 to 29.
  const Case cases[] = {
      {"vga", "Enter", 1, 1},    // 640x480
      {"ega", "Enter", 48, 35},  // 640x350
      {"cga", "Enter", 12, 5},   // 640x200
      {"hgc", "Enter", 45, 29},  // 720x348
      {"vga", "", 27, 20},       // the title screen, 720x400
      {"mcga", "Enter", 12, 5},  // 640x200 too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.machine) + " '" + c.keys + "'");
    Screenshot({"--machine", c.machine, "--keys", c.keys}, "s.png");
    uint32_t across = 0, down = 0;
    // Starting at -1 means that the 0 expected below has to come from the file.
    int unit = -1;
    ASSERT_TRUE(ReadPngPixelSize(File("s.png"), &across, &down, &unit));
    EXPECT_EQ(across, c.across);
    EXPECT_EQ(down, c.down);
    EXPECT_EQ(unit, 0) << "no unit: only the ratio";
  }
}

TEST_F(PicturesTest, ZoomAndAspectRepeatTheDots) {
  Screenshot({"--machine", "cga", "--keys", "Enter Alt-F \"x\" Enter Alt-P"}, "plain.png");
  const RgbImage plain = Image("plain.png");
  ASSERT_EQ(plain.width, 640);
  ASSERT_EQ(plain.height, 200);
  struct Case {
    std::vector<std::string> shape;
    int width, height;
    uint32_t across, down;
  };
  // Zoom alone grows both directions equally, so the ratio stays 12 to 5. Aspect stretches 200
  // rows to 480 and keeps the width, which makes the pixels square.
  const Case cases[] = {
      {{"--zoom", "3"}, 1920, 600, 12, 5},
      {{"--aspect"}, 640, 480, 1, 1},
      {{"--aspect", "--zoom", "2"}, 1280, 960, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape[0] + (c.shape.size() > 1 ? " " + c.shape.back() : ""));
    std::vector<std::string> args = {"--machine", "cga", "--keys", "Enter Alt-F \"x\" Enter Alt-P"};
    args.insert(args.end(), c.shape.begin(), c.shape.end());
    Screenshot(args, "shaped.png");
    const RgbImage shaped = Image("shaped.png");
    ASSERT_EQ(shaped.width, c.width);
    ASSERT_EQ(shaped.height, c.height);
    const int zoom = c.width / 640;
    int wrong = 0;
    // With 480 rows, rows 0 and 1 come from plain row 0 (3 * 200 / 960 is 0), and rows 2 to 4 from
    // plain row 1 (5 * 200 / 960 and 9 * 200 / 960 are both 1). Plain rows are thus repeated two
    // or three times, and row 479 still maps to 199, the last one.
    for (int y = 0; y < shaped.height; ++y) {
      // Nearest rows: the row whose middle is nearest.
      const int from = (2 * y + 1) * 200 / (2 * shaped.height);
      for (int x = 0; x < shaped.width; ++x) wrong += shaped.At(x, y) != plain.At(x / zoom, from);
    }
    EXPECT_EQ(wrong, 0);
    uint32_t across = 0, down = 0;
    int unit = -1;
    ASSERT_TRUE(ReadPngPixelSize(File("shaped.png"), &across, &down, &unit));
    EXPECT_EQ(across, c.across);
    EXPECT_EQ(down, c.down);
  }
}

// The status line and the function line are the screen's first and last
// text rows; --crop graph keeps the rows between them, in the shape of the
// whole screen.
TEST_F(PicturesTest, ACropOfTheGraphKeepsTheRowsBetweenTheStatusAndTheFunctionLine) {
  struct Case {
    const char* machine;
    const char* keys;
    int first, rows;        // of the screen, from 0
    uint32_t across, down;  // pHYs, the whole screen's
  };
  const Case cases[] = {
      {"vga", "Enter Alt-F \"x\" Enter Alt-P", 16, 448, 1, 1},    // 640x480: 30 rows of 16
      {"ega", "Enter Alt-F \"x\" Enter Alt-P", 14, 322, 48, 35},  // 640x350: 25 rows of 14
      {"cga", "Enter Alt-F \"x\" Enter Alt-P", 8, 184, 12, 5},    // 640x200: 25 rows of 8
      {"hgc", "Enter Alt-F \"x\" Enter Alt-P", 14, 322, 45, 29},  // 720x348: the last cut short
      {"vga", "", 16, 368, 27, 20},  // the title screen's text, 720x400: 25 rows of 16
      {"mda", "", 14, 322, 54, 35},  // 720x350 text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.machine) + " '" + c.keys + "'");
    const std::vector<std::string> run = {"--machine", c.machine, "--keys", c.keys};
    Screenshot(run, "whole.png");
    const RgbImage whole = Image("whole.png");
    std::vector<std::string> cropped = run;
    cropped.insert(cropped.end(), {"--crop", "graph"});
    Screenshot(cropped, "graph.png");
    const RgbImage graph = Image("graph.png");
    ASSERT_EQ(graph.width, whole.width);
    ASSERT_EQ(graph.height, c.rows);
    int wrong = 0;
    for (int y = 0; y < graph.height; ++y) {
      for (int x = 0; x < graph.width; ++x) wrong += graph.At(x, y) != whole.At(x, c.first + y);
    }
    EXPECT_EQ(wrong, 0);
    uint32_t across = 0, down = 0;
    int unit = -1;
    ASSERT_TRUE(ReadPngPixelSize(File("graph.png"), &across, &down, &unit));
    EXPECT_EQ(across, c.across);
    EXPECT_EQ(down, c.down);

    // Zoomed and in 4:3, the rows stretched as much as the whole screen's.
    cropped.insert(cropped.end(), {"--zoom", "2", "--aspect"});
    Screenshot(cropped, "shaped.png");
    const RgbImage shaped = Image("shaped.png");
    ASSERT_EQ(shaped.width, 2 * whole.width);
    const int wholeShapedHeight = 2 * whole.width * 3 / 4;
    EXPECT_EQ(shaped.height, (2 * c.rows * wholeShapedHeight + whole.height) / (2 * whole.height));
    wrong = 0;
    for (int y = 0; y < shaped.height; ++y) {
      const int from = c.first + (2 * y + 1) * c.rows / (2 * shaped.height);
      for (int x = 0; x < shaped.width; ++x) wrong += shaped.At(x, y) != whole.At(x / 2, from);
    }
    EXPECT_EQ(wrong, 0);
    ASSERT_TRUE(ReadPngPixelSize(File("shaped.png"), &across, &down, &unit));
    EXPECT_EQ(across, 1u);
    EXPECT_EQ(down, 1u);
  }
}

TEST_F(PicturesTest, ACroppedPlotIsTheCroppedScreenshotAndSnap) {
  const ProcessResult plot =
      Run({"--plot", "Sin(x)*5", "--crop", "graph", "--aspect", "-o", File("plot.png")});
  ASSERT_EQ(plot.exitCode, 0) << plot.err;
  const std::string screenshot =
      Screenshot({"--keys", "Enter Alt-F \"Sin(x)*5\" Enter Alt-P snap:snap.png", "--crop", "graph",
                  "--aspect"},
                 "screenshot.png");
  EXPECT_TRUE(Read("plot.png") == screenshot);
  EXPECT_TRUE(Read("snap.png") == screenshot);
  EXPECT_EQ(Image("plot.png").height, 448);
}

// Whether canvas shows // picture, centred on a canvas of canvasWidth x canvasHeight, black around.
bool ShowsCentred(const RgbImage& canvas, const RgbImage& picture) {
  // A 640x480 picture on a 720x480 canvas gets left 40 and top 0. An odd leftover column or row
  // falls to the right or the bottom.
  const int left = (canvas.width - picture.width) / 2;
  const int top = (canvas.height - picture.height) / 2;
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const bool inside =
          x >= left && x < left + picture.width && y >= top && y < top + picture.height;
      const uint32_t expected = inside ? picture.At(x - left, y - top) : 0;
      if (canvas.At(x, y) != expected) return false;
    }
  }
  return true;
}

TEST_F(PicturesTest, ARecordingIsEveryScreenForAsLongAsItWasUp) {
  struct Case {
    const char* name;
    std::vector<std::string> shape;
    int canvasWidth, canvasHeight;
  };
  // The canvas takes the largest width and the largest height among the screens, which need not
  // belong to the same screen. In 4:3 the title becomes 720x540 and is the largest both ways.
  const Case cases[] = {
      {"dots as the adapter shows them", {}, 720, 480},  // the title's 720x400, the graph's 640x480
      {"in 4:3", {"--aspect"}, 720, 540},
  };
  // Each key takes 100 ms; the plot stays a second.
  const std::vector<std::string> keys = {"Enter", "Alt-F", "\"x\"", "Enter", "Alt-P"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string script;
    // The second script takes a snapshot before the first key and after each one, so five keys
    // give s0.png to s5.png, numbered like the frames of the recording.
    std::string snaps = "snap:s0.png";
    for (std::size_t i = 0; i < keys.size(); ++i) {
      script += keys[i] + " ";
      snaps += " " + keys[i] + " snap:s" + std::to_string(i + 1) + ".png";
    }
    script += "wait:1000";
    std::vector<std::string> args = {"--keys",         script,       "--record",
                                     File("run.apng"), "--frame-ms", "100"};
    args.insert(args.end(), c.shape.begin(), c.shape.end());
    const ProcessResult recorded = Run(args);
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    EXPECT_EQ(recorded.err, "");
    // The screen at each key wait, and at the end.
    std::vector<std::string> snapArgs = {"--keys", snaps};
    snapArgs.insert(snapArgs.end(), c.shape.begin(), c.shape.end());
    const std::string last = Screenshot(snapArgs, "end.png");

    Animation animation;
    std::string error;
    ASSERT_TRUE(ReadApng(Read("run.apng"), &animation, &error)) << error;
    // In an APNG, zero plays means that it loops without end.
    EXPECT_EQ(animation.plays, 0);
    // One frame is the screen before any key, and each of the five keys adds one. The check also
    // keeps the snapshot numbers in range and back() valid.
    ASSERT_EQ(animation.frames.size(), keys.size() + 1);
    for (std::size_t i = 0; i < animation.frames.size(); ++i) {
      SCOPED_TRACE(i);
      const AnimationFrame& frame = animation.frames[i];
      ASSERT_EQ(frame.canvas.width, c.canvasWidth);
      ASSERT_EQ(frame.canvas.height, c.canvasHeight);
      EXPECT_TRUE(ShowsCentred(frame.canvas, Image("s" + std::to_string(i) + ".png")));
      // A key's 100 ms pass before it takes effect, so frames 0 to 4 last 100 ms each and the
      // final wait belongs to frame 5 alone.
      EXPECT_EQ(frame.delayMilliseconds, i + 1 < animation.frames.size() ? 100 : 1000);
    }
    // The last frame is the run's --screenshot.
    EXPECT_TRUE(last == Read("s5.png"));
    EXPECT_TRUE(ShowsCentred(animation.frames.back().canvas, Image("end.png")));
  }
}

// A change of the status line or the function line alone (the formula
// being typed) is no frame of a recording of the graph.
TEST_F(PicturesTest, ARecordingOfTheGraphChangesOnlyWithTheGraph) {
  const std::vector<std::string> crop = {"--crop", "graph"};
  std::vector<std::string> args = {"--keys",     "Enter Alt-F \"x\" Enter Alt-P wait:1000",
                                   "--record",   File("run.apng"),
                                   "--frame-ms", "100"};
  args.insert(args.end(), crop.begin(), crop.end());
  const ProcessResult recorded = Run(args);
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
  std::vector<std::string> snapArgs = {"--keys",
                                       "snap:s0.png Enter snap:s1.png Alt-F \"x\" Enter Alt-P"};
  snapArgs.insert(snapArgs.end(), crop.begin(), crop.end());
  Screenshot(snapArgs, "s2.png");

  Animation animation;
  std::string error;
  ASSERT_TRUE(ReadApng(Read("run.apng"), &animation, &error)) << error;
  ASSERT_EQ(animation.frames.size(), 3u);
  const int delays[] = {100, 400, 1000};  // the title, the empty graph, the plot
  for (std::size_t i = 0; i < animation.frames.size(); ++i) {
    SCOPED_TRACE(i);
    const AnimationFrame& frame = animation.frames[i];
    // The title's 720x368 and the graph's 640x448.
    ASSERT_EQ(frame.canvas.width, 720);
    ASSERT_EQ(frame.canvas.height, 448);
    EXPECT_TRUE(ShowsCentred(frame.canvas, Image("s" + std::to_string(i) + ".png")));
    EXPECT_EQ(frame.delayMilliseconds, delays[i]);
  }
}

TEST_F(PicturesTest, ARecordingShowsWhatEachKeyLeftOnEveryCard) {
  // Colours, modes, a plot over a plot, the help screen: at each key, the
  // frame up then is the screen a snapshot there shows. The recording
  // scans only the rows a card says changed; a palette, a mode or a card
  // that cannot tell makes it scan them all.
  const std::vector<std::string> keys = {"Enter", "Alt-F", "\"x*x/9\"", "Enter", "Alt-P", "Alt-L",
                                         "\"F\"", "\"B\"", "Enter",     "Alt-P", "Alt-M", "Alt-F",
                                         "\"x\"", "Enter", "Alt-P",     "Alt-H", "Esc"};
  for (const char* machine : {"vga", "ega", "cga", "hgc", "vga+hgc"}) {
    SCOPED_TRACE(machine);
    std::string script, snaps = "snap:s0.png";
    for (std::size_t i = 0; i < keys.size(); ++i) {
      script += keys[i] + " ";
      snaps += " " + keys[i] + " snap:s" + std::to_string(i + 1) + ".png";
    }
    const ProcessResult recorded = Run({"--machine", machine, "--keys", script, "--record",
                                        File("run.apng"), "--frame-ms", "100"});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    ASSERT_EQ(Run({"--machine", machine, "--keys", snaps}).exitCode, 0);
    Animation animation;
    std::string error;
    ASSERT_TRUE(ReadApng(Read("run.apng"), &animation, &error)) << error;
    // The frame up at each snapshot's time, 100 ms a key (a quoted text is
    // a key a character).
    std::size_t frame = 0;
    int frameEnd = animation.frames.empty() ? 0 : animation.frames[0].delayMilliseconds;
    int at = 0;
    for (std::size_t i = 0; i <= keys.size(); ++i) {
      if (i > 0) {
        const std::string& key = keys[i - 1];
        at += 100 * (key[0] == '"' ? static_cast<int>(key.size()) - 2 : 1);
      }
      while (frame + 1 < animation.frames.size() && frameEnd <= at) {
        frameEnd += animation.frames[++frame].delayMilliseconds;
      }
      EXPECT_TRUE(
          ShowsCentred(animation.frames[frame].canvas, Image("s" + std::to_string(i) + ".png")))
          << "at key " << i << " (" << (i > 0 ? keys[i - 1] : "start") << ")";
    }
  }
}

TEST_F(PicturesTest, LongWaitsPlayForTheirWholeTime) {
  // A screen up past what thousandths of a second in 16 bits hold (65.5 s)
  // is up in the finest unit that holds its time; past 65,535 s, frames of
  // one dot of it follow, showing the same canvas.
  std::string longest = "Enter";
  for (int i = 0; i < 110; ++i) longest += " wait:600000";
  const struct {
    const char* name;
    std::string script;
    std::vector<int> delays;  // of each frame read back
  } cases[] = {
      {"twenty minutes, in seconds", "Enter wait:600000 wait:600000", {100, 1200000}},
      {"a tenth of a second over", "Enter wait:600000 wait:100100", {100, 700100}},
      {"past 65,535 s", longest, {100, 65535000, 465000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult recorded =
        Run({"--keys", c.script, "--frame-ms", "100", "--record", File("long.apng")});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    Animation animation;
    std::string error;
    ASSERT_TRUE(ReadApng(Read("long.apng"), &animation, &error)) << error;
    ASSERT_EQ(animation.frames.size(), c.delays.size());
    for (std::size_t i = 0; i < c.delays.size(); ++i) {
      EXPECT_EQ(animation.frames[i].delayMilliseconds, c.delays[i]) << "frame " << i;
    }
    for (std::size_t i = 2; i < animation.frames.size(); ++i) {
      const RgbImage& canvas = animation.frames[i].canvas;
      EXPECT_TRUE(canvas.width == animation.frames[1].canvas.width &&
                  canvas.rgb == animation.frames[1].canvas.rgb)
          << "frame " << i;
    }
  }
}

TEST_F(PicturesTest, AHalfMinuteSessionStaysUnderAMegabyte) {
  // Typed at 150 ms a key, with pauses to look: formulas, plots, colours,
  // modes, the help screen.
  std::string script = "wait:2000 Enter";
  for (const char* formula : {"(x/2) + Sin(x)", "x*x/10 - 5", "Exp(x/5)", "Cos(x)*8"}) {
    script += std::string(" Alt-F Del \"") + formula + "\" Enter Alt-P wait:1500";
  }
  script += " Alt-L \"FB\" Enter wait:1000 Alt-M wait:1500 Alt-M wait:1500 Alt-H wait:2000 Enter";
  script += " Alt-F \"Sin(x)*x\" Enter Alt-P wait:3000 Alt-C wait:1000 Alt-S \"2\" wait:2000";
  ASSERT_EQ(Run({"--keys", script, "--record", File("long.apng")}).exitCode, 0);
  Animation animation;
  std::string error;
  const std::string bytes = Read("long.apng");
  ASSERT_TRUE(ReadApng(bytes, &animation, &error)) << error;
  int total = 0;
  for (const AnimationFrame& frame : animation.frames) total += frame.delayMilliseconds;
  // The waits in the script add up to 20 seconds, so the typed keys must supply the other 10. This
  // lower bound keeps the size limit meaningful if the script is shortened.
  EXPECT_GE(total, 30000);
  EXPECT_LT(bytes.size(), 1000000u) << animation.frames.size() << " frames";
}

TEST_F(PicturesTest, RecordingsThatCannotBeWrittenAreReported) {
  // The folder is never created, so the recording has nowhere to go even though the key script
  // itself is valid.
  const ProcessResult result =
      Run({"--keys", "Enter", "--record", File("no-such-folder/run.apng")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err.rfind("kurvo: cannot write the recording ", 0), 0u) << result.err;
}

}  // namespace
}  // namespace kurvo_tests
