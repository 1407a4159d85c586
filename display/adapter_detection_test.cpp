/*
 * Runs display detection and text-screen initialisation on simulated machines built from lists of
 * cards. A table gives the pair of displays DetectDisplays must fill in and which 6845 controllers
 * it may touch on the way. Two further tests read the port trace itself, for the order of a
 * register probe and the length of the retrace wait. The last test calls InitDisplay and checks
 * the global adapter, geometry and colour state along with video memory. The routines under test
 * reach the machine through global state, so each case starts its own first.
 */
#include "display/adapter_detection.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "display/video_modes.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/text_console.h"
#include "shell/testing/program_harness.h"

namespace kurvo {
namespace {

using platform::CardConfig;
using platform::CardKind;
using platform::DisplayKind;

CardConfig Card(CardKind kind, DisplayKind display, int egaSwitches = -1, int herculesId = -1,
                bool retraceRuns = true) {
  CardConfig card;
  card.kind = kind;
  card.display = display;
  card.egaSwitches = egaSwitches;
  card.herculesId = herculesId;
  card.retraceRuns = retraceRuns;
  return card;
}

// These have to stand above kDetectionCases: the table copies them during static initialisation,
// which follows the order of definition within a source file.
const CardConfig kVga = Card(CardKind::kVga, DisplayKind::kAnalogColour);
const CardConfig kVgaMono = Card(CardKind::kVga, DisplayKind::kAnalogMonochrome);
const CardConfig kMcga = Card(CardKind::kMcga, DisplayKind::kAnalogColour);
const CardConfig kEga = Card(CardKind::kEga, DisplayKind::kEnhancedColour);
const CardConfig kCga = Card(CardKind::kCga, DisplayKind::kCgaColour);
const CardConfig kMda = Card(CardKind::kMda, DisplayKind::kMonochrome);
const CardConfig kHgc = Card(CardKind::kHgc, DisplayKind::kMonochrome);

platform::Machine& Install(const std::vector<CardConfig>& cards) {
  platform::MachineConfig config;
  config.cards = cards;
  return test_support::StartProgram(config);
}

// Counts reads as well as writes, with both ends of the range included, so false means that the
// probe was skipped altogether, not that it found nothing.
bool Touched(const platform::Machine& machine, uint16_t firstPort, uint16_t lastPort) {
  for (const platform::PortAccess& access : machine.portTrace()) {
    if (access.port >= firstPort && access.port <= lastPort) return true;
  }
  return false;
}

struct DetectionCase {
  const char* name;
  std::vector<CardConfig> cards;  // the first is in use at start; empty: `name` is a --machine list
  DetectedDisplays expected;
  bool colourProbe;  // the 6845 at 3D4h was probed
  bool monoProbe;    // the 6845 at 3B4h was probed
};
void PrintTo(const DetectionCase& c, std::ostream* os) { *os << c.name; }

// Expected pairs use the header's codes: {6, 1, 5, 5} is a Hercules card on a monochrome display
// in use, with a VGA on analogue colour second. The same two cards in swapped order must swap the
// pair. With an EGA one controller is probed, the colour one if its display is monochrome,
// otherwise the monochrome one; without EGA, MCGA or VGA both are. A Hercules card whose retrace
// stands still must come out as an MDA.
const DetectionCase kDetectionCases[] = {
    {"vga alone", {kVga}, {5, 5, 0, 0}, false, false},
    {"vga on mono", {kVgaMono}, {5, 4, 0, 0}, false, false},
    {"mcga", {kMcga}, {4, 5, 0, 0}, false, false},
    // Display combination 1 (active) and 8 (inactive): the MDA entry is
    // dropped and the monochrome probe finds the Hercules card.
    {"vga with hgc in use", {kHgc, kVga}, {6, 1, 5, 5}, false, true},
    {"vga in use with hgc", {kVga, kHgc}, {5, 5, 6, 1}, false, true},
    {"ega with hgc in mode 7", {kHgc, kEga}, {6, 1, 3, 3}, false, true},
    {"ega with hgc in mode 3", {kEga, kHgc}, {3, 3, 6, 1}, false, true},
    {"ega on mono", {Card(CardKind::kEga, DisplayKind::kMonochrome, 4)}, {3, 1, 0, 0}, true, false},
    {"ega on mono switches 5",
     {Card(CardKind::kEga, DisplayKind::kMonochrome, 5)},
     {3, 1, 0, 0},
     true,
     false},
    {"ega on mono with cga",
     {Card(CardKind::kEga, DisplayKind::kMonochrome), kCga},
     {3, 1, 2, 2},
     true,
     false},
    {"ega switches 12",
     {Card(CardKind::kEga, DisplayKind::kEnhancedColour, 12)},
     {3, 0, 0, 0},
     false,
     true},
    {"ega switches 15",
     {Card(CardKind::kEga, DisplayKind::kEnhancedColour, 15)},
     {3, 0, 0, 0},
     false,
     true},
    {"ega on cga", {Card(CardKind::kEga, DisplayKind::kCgaColour)}, {3, 2, 0, 0}, false, true},
    {"cga alone", {kCga}, {2, 2, 0, 0}, true, true},
    {"cga with hgc in mode 3", {kCga, kHgc}, {2, 2, 6, 1}, true, true},
    {"cga with hgc in mode 7", {kHgc, kCga}, {6, 1, 2, 2}, true, true},
    {"mda", {kMda}, {1, 1, 0, 0}, true, true},
    {"hgc retrace stopped",
     {Card(CardKind::kHgc, DisplayKind::kMonochrome, -1, -1, false)},
     {1, 1, 0, 0},
     true,
     true},
    {"hgc", {kHgc}, {6, 1, 0, 0}, true, true},
    {"hgc-plus", {}, {7, 1, 0, 0}, true, true},
    {"incolor", {}, {8, 3, 0, 0}, true, true},
    {"id 10h",
     {Card(CardKind::kHgc, DisplayKind::kMonochrome, -1, 0x10)},
     {7, 1, 0, 0},
     true,
     true},
    {"id 20h",
     {Card(CardKind::kHgc, DisplayKind::kMonochrome, -1, 0x20)},
     {8, 3, 0, 0},
     true,
     true},
    {"id 30h",
     {Card(CardKind::kHgc, DisplayKind::kMonochrome, -1, 0x30)},
     {8, 3, 0, 0},
     true,
     true},
    {"id 40h",
     {Card(CardKind::kHgc, DisplayKind::kMonochrome, -1, 0x40)},
     {8, 3, 0, 0},
     true,
     true},
    {"id 50h",
     {Card(CardKind::kHgc, DisplayKind::kMonochrome, -1, 0x50)},
     {8, 3, 0, 0},
     true,
     true},
    {"id 60h",
     {Card(CardKind::kHgc, DisplayKind::kMonochrome, -1, 0x60)},
     {8, 3, 0, 0},
     true,
     true},
    {"id 70h",
     {Card(CardKind::kHgc, DisplayKind::kMonochrome, -1, 0x70)},
     {8, 3, 0, 0},
     true,
     true},
    {"none", {}, {0, 0, 0, 0}, true, true},
};

class DetectDisplaysTest : public ::testing::TestWithParam<DetectionCase> {};

// The primary and secondary display with their monitors, and which of the
// two CRT controllers was probed.
TEST_P(DetectDisplaysTest, FindsAndOrders) {
  const DetectionCase& c = GetParam();
  std::vector<CardConfig> cards = c.cards;
  // Here the name is input, not just a label: "incolor" is parsed as a machine list and its cards
  // are installed. Renaming such a case changes the machine or fails the parse.
  if (cards.empty()) {
    platform::MachineConfig config;
    std::string error;
    ASSERT_TRUE(platform::ParseMachineList(c.name, &config, &error)) << error;
    cards = config.cards;
  }
  platform::Machine& machine = Install(cards);
  // Tracing starts only once the program is up, so port accesses made during the start do not
  // count as probes.
  machine.SetPortTracing(true);
  DetectedDisplays displays;
  displays.secondaryAdapter = 99;  // each detection starts afresh
  DetectDisplays(displays);
  EXPECT_EQ(displays.primaryAdapter, c.expected.primaryAdapter);
  EXPECT_EQ(displays.primaryMonitor, c.expected.primaryMonitor);
  EXPECT_EQ(displays.secondaryAdapter, c.expected.secondaryAdapter);
  EXPECT_EQ(displays.secondaryMonitor, c.expected.secondaryMonitor);
  EXPECT_EQ(Touched(machine, 0x3D4, 0x3D5), c.colourProbe);
  // The range runs on to 3BAh to take in the Hercules status port besides the 6845's index and
  // data registers.
  EXPECT_EQ(Touched(machine, 0x3B4, 0x3BA), c.monoProbe);
}

INSTANTIATE_TEST_SUITE_P(Machines, DetectDisplaysTest, ::testing::ValuesIn(kDetectionCases),
                         [](const ::testing::TestParamInfo<DetectionCase>& info) {
                           // googletest accepts only letters, digits and underscores here and
                           // wants unique names, so "hgc-plus" becomes "hgc_plus". Names that
                           // differ only in punctuation would collide.
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// Out(index, 0Fh), In(data), Out(data, 66h), In(data), Out(data, kept).
void ExpectProbeRestoresRegister15(const std::vector<platform::PortAccess>& trace, uint16_t index,
                                   bool present) {
  const uint16_t data = index + 1;
  for (std::size_t i = 0; i + 4 < trace.size(); ++i) {
    if (!(trace[i].isOut && trace[i].port == index && trace[i].value == 0x0F)) continue;
    EXPECT_FALSE(trace[i + 1].isOut);
    EXPECT_EQ(trace[i + 1].port, data);
    EXPECT_TRUE(trace[i + 2].isOut);
    EXPECT_EQ(trace[i + 2].port, data);
    EXPECT_EQ(trace[i + 2].value, 0x66);
    EXPECT_FALSE(trace[i + 3].isOut);
    EXPECT_EQ(trace[i + 3].port, data);
    // A register that exists hands back the 66h just written. Comparing the result with `present`
    // checks a missing controller as strictly as a present one.
    EXPECT_EQ(trace[i + 3].value == 0x66, present);
    EXPECT_TRUE(trace[i + 4].isOut);
    EXPECT_EQ(trace[i + 4].port, data);
    // The value written last must be the one read first, whatever it was. This is expected even
    // where no controller answered. Only the first probe in the trace is examined.
    EXPECT_EQ(trace[i + 4].value, trace[i + 1].value);
    return;
  }
  ADD_FAILURE() << "no probe at " << std::hex << index;
}

TEST(AdapterTest, CrtcProbePutsRegister15Back) {
  platform::Machine& machine = Install({kCga});
  // Put the cursor somewhere, so that register 15 holds something to keep.
  platform::StartConsole();
  platform::MoveCursor(17, 3);
  // Traced only from here, because the helper takes the first write of 0Fh to the index port as
  // the probe, and a cursor move may write that register too.
  machine.SetPortTracing(true);
  DetectedDisplays displays;
  DetectDisplays(displays);
  ExpectProbeRestoresRegister15(machine.portTrace(), 0x3D4, true);
  ExpectProbeRestoresRegister15(machine.portTrace(), 0x3B4, false);
}

TEST(AdapterTest, MonochromeProbeGivesUpAfter32768UnchangedReads) {
  platform::Machine& machine =
      Install({Card(CardKind::kHgc, DisplayKind::kMonochrome, -1, -1, false)});
  machine.SetPortTracing(true);
  DetectedDisplays displays;
  DetectDisplays(displays);
  int statusReads = 0;
  for (const platform::PortAccess& access : machine.portTrace()) {
    statusReads += !access.isOut && access.port == 0x3BA;
  }
  // One read gives the value to compare with, then 32768 more find it unchanged: 32769 in all. The
  // exact count also rules out any later read of the status port.
  EXPECT_EQ(statusReads, 1 + 32768);
}

// textMode is what geometry reports afterwards, not the mode asked for: vga-mono ends in mode 2,
// while ega-mono, mda and the Hercules cards stay in mode 7. The attribute goes with it, 0x0F in
// mode 7 and 0x1E otherwise.
struct InitCase {
  const char* machine;
  uint8_t adapterCode;
  bool cgaFlag;
  uint8_t textMode;
  uint8_t textAttribute;
};

TEST(AdapterTest, InitDisplaySetsAnEightyColumnTextModeAndClearsIt) {
  // cgaFlag follows the primary adapter alone: it is true for cga+hgc but false for hgc+cga,
  // although both machines hold a CGA.
  const InitCase cases[] = {
      {"vga", 5, false, 3, 0x1E},     {"vga-mono", 5, false, 2, 0x1E},
      {"mcga", 4, false, 3, 0x1E},    {"ega", 3, false, 3, 0x1E},
      {"ega-cd", 3, false, 3, 0x1E},  {"ega-mono", 3, false, 7, 0x0F},
      {"cga", 2, true, 3, 0x1E},      {"mda", 1, false, 7, 0x0F},
      {"hgc", 6, false, 7, 0x0F},     {"hgc-plus", 7, false, 7, 0x0F},
      {"incolor", 8, false, 7, 0x0F}, {"cga+hgc", 2, true, 3, 0x1E},
      {"hgc+cga", 6, false, 7, 0x0F}, {"hgc+vga", 6, false, 7, 0x0F},
      {"vga+hgc", 5, false, 3, 0x1E},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.machine);
    test_support::StartProgram(c.machine);
    platform::StartConsole();
    InitDisplay();
    EXPECT_EQ(adapterCode, c.adapterCode);
    EXPECT_EQ(cgaFlag, c.cgaFlag);
    EXPECT_EQ(geometry.mode, c.textMode);
    EXPECT_EQ(geometry.textColumns, 80);
    EXPECT_EQ(colours.textAttribute, c.textAttribute);
    const uint16_t segment = geometry.videoSegment;
    // One flag gathers all 4000 byte checks, so a screen left uncleared gives a single failure per
    // machine.
    bool cleared = true;
    for (uint16_t cell = 0; cell < 80 * 25; ++cell) {
      // The character is the even byte of a cell and the attribute the odd one: cell 81 is bytes
      // 162 and 163.
      cleared &= platform::PeekByte(segment, 2 * cell) == ' ';
      cleared &= platform::PeekByte(segment, 2 * cell + 1) == c.textAttribute;
    }
    EXPECT_TRUE(cleared);
  }
}

}  // namespace
}  // namespace kurvo
