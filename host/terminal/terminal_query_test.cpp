/*
 * Checks the parsing of answers, the text of the questions and the two decisions on graphics, with
 * strings and hand-made TerminalAnswers in place of a terminal. AskTerminal, which needs file
 * descriptors, is not run here.
 */
#include "host/terminal/terminal_query.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// Each case is parsed by a call of its own, and all five fields are compared, so a case also shows
// what must stay unset.
TEST(TerminalQueryTest, AnswersAreReadAmongOtherBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    bool attributes, sixel;
    int cellWidth, cellHeight;
    // Last and with a default, so that only the cases with a kitty answer have to name it.
    bool kitty = false;
  };
  // Order and position matter in these bytes. In "\x1b[?4;6c" the 4 stands first, where the class
  // goes, so it is no sixel; in "\x1b[?62;4c" it comes second and is. Without its final c,
  // "\x1b[?62;4" sets nothing at all.
  const Case cases[] = {
      {"xterm -ti vt340", "\x1b[?63;1;2;3;4;6;8;9;15;16;17;18;19;21;22;28;29c", true, true, 0, 0},
      {"a VT220", "\x1b[?62;1;2;6;7;8;9c", true, false, 0, 0},
      {"class 4 is no sixel", "\x1b[?4;6c", true, false, 0, 0},
      {"the Linux console", "\x1b[?6c", true, false, 0, 0},
      {"a cell size first", "\x1b[6;20;10t\x1b[?64;4c", true, true, 10, 20},
      {"keys around the answer", "ab\x1b[?62;4c\x1bq", true, true, 0, 0},
      {"no answer yet", "\x1b[?62;4", false, false, 0, 0},
      {"a cursor key is no answer", "\x1b[A\x1b[1;5C", false, false, 0, 0},
      {"another report is no cell size", "\x1b[4;480;640t\x1b[?1;2c", true, false, 0, 0},
      {"kitty's graphics", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", true, false, 0, 0, true},
      {"kitty's kin with sixel too", "\x1b_Gi=31;OK\x1b\\\x1b[?65;4c", true, true, 0, 0, true},
      {"an error is no graphics", "\x1b_Gi=31;EINVAL:bad\x1b\\\x1b[?62c", true, false, 0, 0},
      {"nor another image's answer", "\x1b_Gi=7;OK\x1b\\\x1b[?62c", true, false, 0, 0},
  };
  for (const Case& c : cases) {
    // Names the case in a failure's message, as the loop's line numbers are the same for all of
    // them.
    SCOPED_TRACE(c.name);
    const TerminalAnswers answers = ReadTerminalAnswers(c.bytes);
    EXPECT_EQ(answers.attributes, c.attributes);
    EXPECT_EQ(answers.sixel, c.sixel);
    EXPECT_EQ(answers.cellWidth, c.cellWidth);
    EXPECT_EQ(answers.cellHeight, c.cellHeight);
    EXPECT_EQ(answers.kitty, c.kitty);
  }
}

// The strings are compared whole, so a change of the query's id or of the order shows here. DA1
// has to stay last, because AskTerminal stops reading at its answer.
TEST(TerminalQueryTest, TheQuestionsEndWithDa1) {
  EXPECT_EQ(TerminalQuestions(true, true),
            "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[c");
  EXPECT_EQ(TerminalQuestions(false, true), "\x1b[16t\x1b[c");
  EXPECT_EQ(TerminalQuestions(true, false), "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c");
}

// The graphics are the command line's choice, else the console's, else what
// the terminal's answer offers.
TEST(TerminalQueryTest, CommandLineThenConsoleThenAnswer) {
  TerminalAnswers sixel;
  sixel.attributes = sixel.sixel = true;
  TerminalAnswers kitty;
  kitty.attributes = kitty.kitty = true;
  // A terminal that offers both protocols, to show which one wins.
  TerminalAnswers both = sixel;
  both.kitty = true;
  const TerminalAnswers none;
  EXPECT_EQ(ChooseTerminalGraphics(std::nullopt, "xterm-kitty", kitty), TerminalGraphics::kKitty);
  EXPECT_EQ(ChooseTerminalGraphics(std::nullopt, "xterm-256color", both), TerminalGraphics::kSixel)
      << "sixel images are sent again in part everywhere";
  // The console's name outweighs a good answer to the kitty query.
  EXPECT_EQ(ChooseTerminalGraphics(std::nullopt, "linux", kitty), TerminalGraphics::kBlocks);
  EXPECT_EQ(ChooseTerminalGraphics(TerminalGraphics::kKitty, "xterm", none),
            TerminalGraphics::kKitty);
  EXPECT_EQ(ChooseTerminalGraphics(std::nullopt, "xterm", sixel), TerminalGraphics::kSixel);
  EXPECT_EQ(ChooseTerminalGraphics(std::nullopt, "xterm", none), TerminalGraphics::kBraille);
  EXPECT_EQ(ChooseTerminalGraphics(std::nullopt, "linux", sixel), TerminalGraphics::kBlocks);
  EXPECT_EQ(ChooseTerminalGraphics(TerminalGraphics::kBraille, "xterm", sixel),
            TerminalGraphics::kBraille);
  // A choice on the command line outweighs even the console's name, and needs no answer from the
  // terminal.
  EXPECT_EQ(ChooseTerminalGraphics(TerminalGraphics::kSixel, "linux", none),
            TerminalGraphics::kSixel);

  // With no choice made the graphics are still open, so a known pixel size does not spare the
  // questions.
  EXPECT_TRUE(TerminalWantsAsking(std::nullopt, "xterm", true));
  EXPECT_FALSE(TerminalWantsAsking(std::nullopt, "linux", false));
  // Braille is made of characters, so the missing pixel size does not matter.
  EXPECT_FALSE(TerminalWantsAsking(TerminalGraphics::kBraille, "xterm", false));
  EXPECT_TRUE(TerminalWantsAsking(TerminalGraphics::kSixel, "xterm", false));
  EXPECT_FALSE(TerminalWantsAsking(TerminalGraphics::kSixel, "xterm", true));
  EXPECT_TRUE(TerminalWantsAsking(TerminalGraphics::kKitty, "xterm-kitty", false));
  EXPECT_FALSE(TerminalWantsAsking(TerminalGraphics::kKitty, "xterm-kitty", true));
}

}  // namespace
}  // namespace host
