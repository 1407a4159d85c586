/*
 * Compares the key word functions and the named key constants with words written out in hex, so
 * that a wrong scan code in the header or a wrong row in the key cap table shows up. Input that
 * has no key word is expected to give 0.
 */
#include "platform/key_codes.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(KeyCodes, TypedCharactersCarryTheirUsScanCodes) {
  const struct {
    char c;
    uint16_t word;
  } cases[] = {
      {'a', 0x1E61},    {'A', 0x1E41},    {'z', 0x2C7A},  {'q', 0x1071},  {'1', 0x0231},
      {'!', 0x0221},    {'0', 0x0B30},    {')', 0x0B29},  {'(', 0x0A28},  {'*', 0x092A},
      {'^', 0x075E},    {'-', 0x0C2D},    {'_', 0x0C5F},  {'+', 0x0D2B},  {'=', 0x0D3D},
      {'.', 0x342E},    {'/', 0x352F},    {'?', 0x353F},  {' ', 0x3920},  {',', 0x332C},
      {';', 0x273B},    {'"', 0x2822},    {'\\', 0x2B5C}, {'|', 0x2B7C},  {'~', 0x297E},
      {'{', 0x1A7B},    {'}', 0x1B7D},    {'\r', 0x1C0D}, {'\t', 0x0F09}, {'\b', 0x0E08},
      {'\x1b', 0x011B}, {'\x01', 0x0000},
  };
  // The character is printed as a number because some of the cases are control characters.
  for (const auto& c : cases) EXPECT_EQ(TypedKeyWord(c.c), c.word) << static_cast<int>(c.c);
}

TEST(KeyCodes, AltCtrlAndFunctionKeys) {
  EXPECT_EQ(AltKeyWord('Q'), 0x1000);
  EXPECT_EQ(AltKeyWord('f'), 0x2100);
  EXPECT_EQ(AltKeyWord('M'), 0x3200);
  EXPECT_EQ(AltKeyWord('1'), 0x7800);
  // Alt's digits run from 78h, so 9 is 78h + 8 = 80h and 0 follows at 81h.
  EXPECT_EQ(AltKeyWord('9'), 0x8000);
  EXPECT_EQ(AltKeyWord('0'), 0x8100);
  // Only letters and digits are accepted, although the header names a scan code for Alt with
  // minus.
  EXPECT_EQ(AltKeyWord('-'), 0x0000);
  EXPECT_EQ(CtrlKeyWord('C'), kCtrlCKey);
  EXPECT_EQ(CtrlKeyWord('a'), 0x1E01);
  // Z is the 26th letter, hence 1Ah in the low byte.
  EXPECT_EQ(CtrlKeyWord('Z'), 0x2C1A);
  EXPECT_EQ(CtrlKeyWord('5'), 0x0000);
  EXPECT_EQ(FunctionKeyWord(1), kF1Key);
  EXPECT_EQ(FunctionKeyWord(10), 0x4400);
  EXPECT_EQ(FunctionKeyWord(11), 0x0000);
  EXPECT_EQ(FunctionKeyWord(0), 0x0000);
}

TEST(KeyCodes, NamedKeysCarryTheirWords) {
  const struct {
    const char* name;
    uint16_t word;
    uint16_t expected;
  } cases[] = {
      {"Enter", kEnterKey, 0x1C0D},
      {"Esc", kEscKey, 0x011B},
      {"Backspace", kBackspaceKey, 0x0E08},
      {"Tab", kTabKey, 0x0F09},
      {"Ctrl-C", kCtrlCKey, 0x2E03},
      {"Left", kLeftKey, 0x4B00},
      {"Right", kRightKey, 0x4D00},
      {"Up", kUpKey, 0x4800},
      {"Down", kDownKey, 0x5000},
      {"Home", kHomeKey, 0x4700},
      {"End", kEndKey, 0x4F00},
      {"Del", kDelKey, 0x5300},
      {"F1", kF1Key, 0x3B00},
  };
  // The loop would otherwise not show which key differs, so the name goes into the message.
  for (const auto& c : cases) EXPECT_EQ(c.word, c.expected) << c.name;
}

}  // namespace
}  // namespace platform
