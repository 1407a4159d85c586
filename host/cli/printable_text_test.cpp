#include "host/cli/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

// What could steer a terminal is escaped; the rest is kept as it is.
TEST(PrintableTextTest, EscapesWhatCouldSteerATerminal) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"", ""},
      {"Alt-Q snap:my plot.png", "Alt-Q snap:my plot.png"},
      {"\x1b]0;x\a", "\\x1b]0;x\\x07"},       // a title-setting sequence
      {"\x1b[31mred", "\\x1b[31mred"},        // a colour change
      {"a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},  // line ends and tabs too
      {std::string("a\0b", 3), "a\\x00b"},    // a NUL byte
      {"\x7f", "\\x7f"},                      // DEL
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},  // CSI as a UTF-8 C1 control
      {"\x9b"
       "2J",
       "\\x9b2J"},                                   // CSI as a raw 8-bit byte
      {"gr\xc3\xbc\xc3\x9f", "gr\xc3\xbc\xc3\x9f"},  // UTF-8 letters stay
      {"\xc2\xa0\xe2\x82\xac\xf0\x9f\x98\x80", "\xc2\xa0\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"\xc3", "\\xc3"},                             // cut short
      {"\xc3(", "\\xc3("},                           // no continuation byte
      {"\xc0\xaf", "\\xc0\\xaf"},                    // overlong '/'
      {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},           // overlong again
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
      {"\xff\xfe", "\\xff\\xfe"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintableText(c.text), c.shown) << c.shown;
    // What was shown once is shown again unchanged.
    EXPECT_EQ(PrintableText(PrintableText(c.text)), PrintableText(c.text)) << c.shown;
  }
}

TEST(PrintableTextTest, EveryByteOutsideUtf8IsEscapedOnItsOwn) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string text(1, static_cast<char>(byte));
    const std::string shown = PrintableText(text);
    if (byte >= 0x20 && byte < 0x7F) {
      EXPECT_EQ(shown, text) << byte;
    } else {
      EXPECT_EQ(shown.size(), 4u) << byte;
      EXPECT_EQ(shown.substr(0, 2), "\\x") << byte;
    }
  }
}

}  // namespace
}  // namespace host
