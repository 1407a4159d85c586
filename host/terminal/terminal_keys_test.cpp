#include "host/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

using Keys = std::vector<uint16_t>;

// Feeds the bytes in one read, then lets the escape timeout pass.
Keys Decode(const std::string& bytes, bool timeout = true) {
  TerminalKeyDecoder decoder;
  Keys keys;
  decoder.Feed(bytes, &keys);
  if (timeout) decoder.Timeout(&keys);
  return keys;
}

TEST(TerminalKeysTest, BytesAndSequencesGiveBiosKeys) {
  struct Case {
    const char* name;
    std::string bytes;
    Keys keys;
  };
  const Case cases[] = {
      {"letters with their scan codes", "aZ1", {0x1E61, 0x2C5A, 0x0231}},
      {"Enter is CR", "\r", {0x1C0D}},
      {"Backspace as DEL or ^H", std::string("\x7f\x08"), {0x0E08, 0x0E08}},
      {"Tab", "\t", {0x0F09}},
      {"Ctrl-C is a key, not a signal", "\x03", {0x2E03}},
      {"Ctrl-A and Ctrl-Z", "\x01\x1a", {0x1E01, 0x2C1A}},
      {"lone Esc after the timeout", "\x1b", {0x011B}},
      {"Esc Esc is Esc twice", "\x1b\x1b", {0x011B, 0x011B}},
      {"Alt-F as Esc f",
       "\x1b"
       "f",
       {0x2100}},
      {"Alt-Shift-Q is Alt-Q", "\x1bQ", {0x1000}},
      {"Alt-1 and Alt-0", "\x1b\x31\x1b\x30", {0x7800, 0x8100}},
      {"Alt-O alone after the timeout", "\x1bO", {0x1800}},
      {"cursor keys, normal mode", "\x1b[A\x1b[B\x1b[C\x1b[D", {0x4800, 0x5000, 0x4D00, 0x4B00}},
      {"cursor keys, application mode", "\x1bOA\x1bOD", {0x4800, 0x4B00}},
      {"Home and End",
       "\x1b[H\x1b[F\x1bOH\x1b[1~\x1b[4~",
       {0x4700, 0x4F00, 0x4700, 0x4700, 0x4F00}},
      {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0x5200, 0x5300, 0x4900, 0x5100}},
      {"F1-F4 as SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
      {"F1 and F5 as VT220", "\x1b[11~\x1b[15~", {0x3B00, 0x3F00}},
      {"F6-F10",
       "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {0x4000, 0x4100, 0x4200, 0x4300, 0x4400}},
      {"F1 of the Linux console", "\x1b[[A\x1b[[E", {0x3B00, 0x3F00}},
      {"Ctrl-Right and Ctrl-Home", "\x1b[1;5C\x1b[1;5H", {0x7400, 0x7700}},
      {"Shift-F1 and Alt-F10", "\x1b[1;2P\x1b[21;3~", {0x5400, 0x7100}},
      {"Ctrl-F5", "\x1b[15;5~", {0x6200}},
      {"Shift-Tab", "\x1b[Z", {0x0F00}},
      {"F11, F12 and Ctrl-Up are no BIOS keys", "\x1b[23~\x1b[24~\x1b[1;5A", {}},
      {"a key after a sequence", "\x1b[Ax", {0x4800, 0x2D78}},
      {"CP437 letters typed as UTF-8", "\xc3\xa4\xc3\x9f", {0x0084, 0x00E1}},
      {"characters the PC lacks are left out",
       "\xe2\x82\xac"
       "a",
       {0x1E61}},
      {"a cut UTF-8 character is dropped", "\xc3", {}},
      {"kitty's answer to its graphics query gives no key",
       "\x1b_Gi=31;OK\x1b\\"
       "a",
       {0x1E61}},
      {"nor an error answer cut by an Esc",
       "\x1b_Gi=31;ENOTSUPPORTED\x1b"
       "f",
       {0x2100}},
      {"Esc _ before anything but G is Alt-_ (no BIOS key) and the key", "\x1b_a", {0x1E61}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
  }
}

TEST(TerminalKeysTest, EscWaitsForWhatFollowsUntilTheTimeout) {
  TerminalKeyDecoder decoder;
  Keys keys;
  decoder.Feed("\x1b", &keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.pending());
  // The rest of the sequence comes in a later read.
  decoder.Feed("[", &keys);
  EXPECT_TRUE(decoder.pending());
  decoder.Feed("1;5", &keys);
  decoder.Feed("D", &keys);
  EXPECT_EQ(keys, (Keys{0x7300}));
  EXPECT_FALSE(decoder.pending());

  keys.clear();
  decoder.Feed("\x1b", &keys);
  decoder.Timeout(&keys);
  decoder.Feed("q", &keys);
  EXPECT_EQ(keys, (Keys{0x011B, 0x1071})) << "Esc, then a plain q after the pause";
}

// An endless sequence (a terminal gone wrong, a file of noise) keeps only
// a bounded piece waiting, however it is cut into reads; where it ends, the
// keys after it come through, and whatever the cut, they are the same.
TEST(TerminalKeysTest, AnEndlessSequenceIsDroppedAndTheKeysAfterItCount) {
  const std::size_t kLongest = TerminalKeyDecoder::kLongestSequence;
  struct Case {
    const char* name;
    std::string start;   // then `repeat` over and over
    std::string repeat;  // a megabyte of it
    std::string end;     // ends the sequence, then a key: x
    Keys keys;
  };
  const Case cases[] = {
      {"parameters without a final byte", "\x1b[", "1;", "Ax", {0x2D78}},
      {"ended by a byte no sequence has", "\x1b[", "1;", "\rx", {0x1C0D, 0x2D78}},
      {"a graphics answer without its end", "\x1b_G", "i=31,", "\x1b\\x", {0x2D78}},
      {"Esc q after a string cut short", "\x1b_G", "ab", "\x1bqx", {0x1000, 0x2D78}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.start;
    while (bytes.size() < (1u << 20)) bytes += c.repeat;
    bytes += c.end;
    for (std::size_t read : {std::size_t{1}, std::size_t{7}, std::size_t{256}, bytes.size()}) {
      SCOPED_TRACE(read);
      TerminalKeyDecoder decoder;
      Keys keys;
      for (std::size_t at = 0; at < bytes.size(); at += read) {
        decoder.Feed(std::string_view(bytes).substr(at, read), &keys);
        ASSERT_LE(decoder.pendingBytes(), kLongest) << "after " << at + read << " bytes";
      }
      EXPECT_EQ(keys, c.keys);
      EXPECT_FALSE(decoder.pending());
    }
  }

  // Held back up to the bound: a sequence of kLongestSequence bytes that then
  // ends is a key; one byte more and it is dropped, ended or not.
  EXPECT_EQ(Decode("\x1b[" + std::string(kLongest - 3, ';') + "Cx"), (Keys{0x4D00, 0x2D78}));
  EXPECT_EQ(Decode("\x1b[" + std::string(kLongest - 2, ';') + "Cx"), (Keys{0x2D78}));
  // An endless sequence that a pause ends: the keys after the pause count.
  TerminalKeyDecoder decoder;
  Keys keys;
  decoder.Feed("\x1b[" + std::string(3 * kLongest, ';'), &keys);
  EXPECT_TRUE(decoder.pending());
  decoder.Timeout(&keys);
  EXPECT_FALSE(decoder.pending());
  decoder.Feed("1x", &keys);
  EXPECT_EQ(keys, (Keys{0x0231, 0x2D78}));
}

TEST(TerminalKeysTest, AnUnfinishedSequenceIsDroppedAtTheTimeout) {
  EXPECT_EQ(Decode("\x1b[1;5"), Keys{});
  EXPECT_EQ(Decode("\x1b["), Keys{});
  TerminalKeyDecoder decoder;
  Keys keys;
  decoder.Timeout(&keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_FALSE(decoder.pending());
}

}  // namespace
}  // namespace host
