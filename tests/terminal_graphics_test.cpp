// What kurvo asks a terminal and the graphics it then draws, in a
// pseudo-terminal of the test's own: sixel images and kitty's graphics
// read back dot for dot against --screenshot, braille, and blocks for the
// Linux console.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/testing/temp_dir.h"
#include "tests/image_files.h"
#include "tests/kurvo_process.h"
#include "tests/pty_terminal.h"
#include "tests/sixel_reader.h"
#include "tests/terminal_canvas.h"

namespace kurvo_tests {
namespace {

constexpr int kWait = 15000;
// Enter, Alt-F, "x", Enter, Alt-P as a terminal sends them.
const std::string kPlotKeys[] = {"\r", std::string("\x1b") + "f", "x", "\r",
                                 std::string("\x1b") + "p"};
const char kPlotScript[] = "Enter Alt-F \"x\" Enter Alt-P";

// Dots of two pictures that differ by more than a sixel colour's rounding
// to whole percents.
int DifferentDots(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  int different = 0;
  for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
    for (int k = 0; k < 3; ++k) {
      if (std::abs(a.rgb[i + k] - b.rgb[i + k]) > 2) {
        ++different;
        break;
      }
    }
  }
  return different;
}

class TerminalGraphicsTest : public ::testing::Test {
 protected:
  RgbImage Screenshot(const std::vector<std::string>& args) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--screenshot", dir_.File("shot.png")});
    const ProcessResult result = RunKurvoProcess(all, dir_.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    RgbImage image;
    std::string error;
    EXPECT_TRUE(ReadPngRgb(dir_.File("shot.png"), &image, &error)) << error;
    return image;
  }

  // Types the keys ahead: kurvo draws the plot at the key wait after them.
  void TypePlot(PtyTerminal& terminal) {
    for (const std::string& key : kPlotKeys) terminal.Type(key);
  }

  struct ImageCase {
    const char* graphics;
    const char* term;
    const char* machine;
    std::vector<std::string> shape;  // the screenshot that the image equals
    bool parts;                      // a key sends only what it changed
  };

  // The images on a terminal of 80x25 cells of 10x20 pixels, read back as
  // the terminal draws them, are the screen dot for dot: the plot, then the
  // editor opened on it and a key typed, of which only the part that
  // changed is sent again where the protocol lets a part be replaced. The
  // 4:3 box above the last row is 640x480 from column 8: the VGA's dots one
  // for one, and the CGA's rows repeated as --aspect repeats them.
  void ExpectImagesOfTheScreen(const ImageCase& c) {
    SCOPED_TRACE(std::string(c.graphics) + " " + c.term + " " + c.machine);
    auto screenshot = [&](const std::string& script) {
      std::vector<std::string> args = {"--machine", c.machine, "--keys", script};
      args.insert(args.end(), c.shape.begin(), c.shape.end());
      return Screenshot(args);
    };
    const RgbImage plot = screenshot(kPlotScript);
    const RgbImage editor = screenshot(std::string(kPlotScript) + " Alt-F");
    const RgbImage typed = screenshot(std::string(kPlotScript) + " Alt-F \"1\"");
    ASSERT_EQ(plot.width, 640);
    ASSERT_EQ(plot.height, 480);

    PtyTerminal terminal;
    ASSERT_TRUE(
        terminal.Start({"--terminal", "--terminal-graphics", c.graphics, "--machine", c.machine},
                       dir_.path(), c.term, {80, 25, 800, 500}));
    ASSERT_TRUE(terminal.ReadUntil(kWait, [](const std::string& out) {
      return out.find("Hit any key") != std::string::npos;
    }));
    EXPECT_EQ(terminal.output().find("\x1b[c"), std::string::npos)
        << "nothing to ask: the graphics are given and the terminal has its pixel size";
    TerminalCanvas canvas(80, 25, 10, 20);
    std::string error;
    auto shows = [&](const RgbImage& expected) {
      return terminal.ReadUntil(kWait, [&](const std::string& out) {
        return canvas.Feed(out, &error) &&
               DifferentDots(canvas.Crop(80, 0, 640, 480), expected) == 0;
      });
    };
    TypePlot(terminal);
    EXPECT_TRUE(shows(plot)) << "no image of the plot " << error;
    terminal.Type(
        "\x1b"
        "f");
    EXPECT_TRUE(shows(editor)) << "no image of the editor " << error;
    const int before = canvas.images();
    terminal.Type("1");
    EXPECT_TRUE(shows(typed)) << "no image of the key typed " << error;
    EXPECT_GT(canvas.images(), before);
    if (c.parts) {
      EXPECT_LT(canvas.lastImagePixels(), 640 * 480 / 10) << "more than the key changed";
    } else {
      EXPECT_EQ(canvas.lastImagePixels(), 640 * 480);
    }
    // Many keys, one after another (more parts than kitty's kin are given
    // over one image): the picture stays the screen's.
    std::string typedMore;
    for (int i = 0; i < 80; ++i) {
      const int count = canvas.images();
      typedMore += static_cast<char>('0' + i % 10);
      terminal.Type(typedMore.substr(i));
      ASSERT_TRUE(terminal.ReadUntil(kWait,
                                     [&](const std::string& out) {
                                       return canvas.Feed(out, &error) && canvas.images() > count;
                                     }))
          << error << " key " << i;
    }
    const RgbImage many = screenshot(std::string(kPlotScript) + " Alt-F \"1" + typedMore + "\"");
    EXPECT_TRUE(shows(many)) << "no image of many keys typed " << error;
    EXPECT_LE(canvas.keptImages(), 65) << "the parts over kitty's image are let go now and then";
    terminal.Type(
        "\r\x1b"
        "q");
    ASSERT_TRUE(terminal.ReadUntil(kWait, [](const std::string& out) {
      return out.find("Thank you for using Kurvo.") != std::string::npos;
    }));
    terminal.Type("x");
    EXPECT_EQ(terminal.Wait(kWait), 0);
  }

  host_testing::TempDir dir_;
};

TEST_F(TerminalGraphicsTest, SixelImagesAreTheScreenDotForDot) {
  ExpectImagesOfTheScreen({"sixel", "xterm", "vga", {}, true});
  ExpectImagesOfTheScreen({"sixel", "xterm", "cga", {"--aspect"}, true});
}

// kitty itself edits a part of the image it shows; its kin are sent each
// part as an image over it.
TEST_F(TerminalGraphicsTest, KittyImagesAreTheScreenDotForDot) {
  ExpectImagesOfTheScreen({"kitty", "xterm-kitty", "vga", {}, true});
  ExpectImagesOfTheScreen({"kitty", "xterm-kitty", "cga", {"--aspect"}, true});
  ExpectImagesOfTheScreen({"kitty", "xterm-ghostty", "vga", {}, true});
}

TEST_F(TerminalGraphicsTest, TheTerminalsAnswerChoosesTheGraphics) {
  struct Case {
    const char* name;
    const char* term;
    const char* answer;  // to the DA1 question; null: kurvo must not ask
    const char* marker;  // what its graphics screen then holds
  };
  const Case cases[] = {
      {"a VT340 draws sixel", "xterm", "\x1b[?63;1;2;4;6;9;15;22c", "\x1bPq"},
      {"kitty answers its graphics query", "xterm-kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c",
       "\x1b_Ga=T"},
      {"one that draws both gets sixel", "xterm-256color", "\x1b_Gi=31;OK\x1b\\\x1b[?65;4;6c",
       "\x1bPq"},
      {"a VT220 does not", "xterm-256color", "\x1b[?62;1;6;22c", "\xe2\xa0"},
      {"a VT100's answer", "vt100", "\x1b[?1;2c", "\xe2\xa0"},
      {"the Linux console has blocks", "linux", nullptr, "\xe2\x96"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyTerminal terminal;
    ASSERT_TRUE(terminal.Start({"--terminal"}, dir_.path(), c.term, {100, 31, 0, 0}));
    if (c.answer != nullptr) {
      ASSERT_TRUE(terminal.ReadUntil(
          kWait, [](const std::string& out) { return out.find("\x1b[c") != std::string::npos; }));
      // Cell sizes are asked for too, where the terminal gives no pixels,
      // and kitty's graphics query first.
      EXPECT_NE(terminal.output().find("\x1b[16t"), std::string::npos);
      EXPECT_LT(terminal.output().find("\x1b_Gi=31,s=1,v=1,a=q"), terminal.output().find("\x1b[c"));
      // A key typed before the answer comes is kept: it closes the title.
      terminal.Type(std::string("\r") + c.answer);
    } else {
      ASSERT_TRUE(terminal.ReadUntil(kWait, [](const std::string& out) {
        return out.find("Hit any key") != std::string::npos;
      }));
      EXPECT_EQ(terminal.output().find("\x1b[c"), std::string::npos);
      terminal.Type("\r");
    }
    const std::size_t title = terminal.output().size();
    EXPECT_TRUE(terminal.ReadUntil(kWait, [&](const std::string& out) {
      return out.find(c.marker, title) != std::string::npos;
    })) << "no graphics of that kind";
    if (c.marker[0] != '\x1b') {  // characters, not an image
      // Characters: the status line reads as text.
      EXPECT_TRUE(terminal.ReadUntil(kWait, [&](const std::string& out) {
        return out.find("Alt+ F=FuncEdit P=Plot", title) != std::string::npos;
      }));
    }
    terminal.Type("\x03");  // Ctrl-C ends kurvo's command loop
    EXPECT_EQ(terminal.Wait(kWait), 0);
  }
}

// A terminal may say anything of its size: 65535 pixels a side, or 65535
// columns and rows. The picture stays within 4096 pixels a side and the
// frames within 1024 columns and rows, and kurvo runs on as usual.
TEST_F(TerminalGraphicsTest, AHugeTerminalGetsAPictureOfBoundedSize) {
  struct Case {
    const char* name;
    const char* graphics;
    PtySize size;
  };
  const Case cases[] = {
      {"65535 pixels a side", "sixel", {80, 25, 65535, 65535}},
      {"65535 columns and rows", "braille", {65535, 65535, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyTerminal terminal;
    ASSERT_TRUE(terminal.Start({"--terminal", "--terminal-graphics", c.graphics}, dir_.path(),
                               "xterm", c.size));
    ASSERT_TRUE(terminal.ReadUntil(kWait, [](const std::string& out) {
      return out.find("Hit any key") != std::string::npos;
    }));
    const std::size_t title = terminal.output().size();
    terminal.Type("\r");
    if (std::string(c.graphics) == "sixel") {
      ASSERT_TRUE(terminal.ReadUntil(kWait, [&](const std::string& out) {
        return out.find("\x1b\\", out.find("\x1bP", title)) != std::string::npos;
      }));
      RgbImage image;
      std::size_t end = 0;
      std::string error;
      ASSERT_TRUE(ReadSixel(terminal.output(), title, &image, &end, &error)) << error;
      EXPECT_EQ(image.width, 4096);
      EXPECT_EQ(image.height, 3072);
    } else {
      ASSERT_TRUE(terminal.ReadUntil(kWait, [&](const std::string& out) {
        return out.find("Alt+ F=FuncEdit", title) != std::string::npos;
      }));
      EXPECT_NE(terminal.output().find("\x1b[1024;1H"), std::string::npos);
      EXPECT_EQ(terminal.output().find("\x1b[1025;1H"), std::string::npos);
    }
    terminal.Type("\x03");
    EXPECT_EQ(terminal.Wait(kWait), 0);
  }
}

}  // namespace
}  // namespace kurvo_tests
