/*
 * Checks what a program learns about the machine through its ports and the video interrupt. The
 * helpers at the top are the probes a detecting program would make, and a table gives the answers
 * expected from each single card and pair. In, Out and VideoInterrupt act on the current machine,
 * so a machine is installed before any probe runs. The other tests cover card settings that
 * override the usual answers, the timing of the retrace bit, ports that no card decodes, and the
 * port trace.
 */
#include "platform/ports.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/testing/machine_by_name.h"

namespace platform {
namespace {

// The register-15 probe: write 66h, idle, read back, restore.
bool CrtcAnswers(uint16_t indexPort) {
  const uint16_t dataPort = static_cast<uint16_t>(indexPort + 1);
  Out(indexPort, 0x0F);
  // Register 15 is the low byte of the cursor address, which a 6845 lets the processor read back;
  // its value is kept so that the probe leaves the cursor where it was.
  const uint8_t kept = In(dataPort);
  Out(dataPort, 0x66);
  const uint8_t echoed = In(dataPort);
  Out(dataPort, kept);
  // An undecoded port reads FFh, so an absent card cannot echo 66h.
  return echoed == 0x66;
}

// Returns at the first change of bit 7, which comes quickly on a Hercules card. On an MDA, or with
// no card at 3BAh (constant FFh), the bit stands still and all 32768 reads are made before the
// answer is false.
bool MonochromeRetraceChanges() {
  const uint8_t first = In(0x3BA) & 0x80;
  for (int i = 0; i < 32768; ++i) {
    if ((In(0x3BA) & 0x80) != first) return true;
  }
  return false;
}

struct Combination {
  uint8_t active, inactive;
};

std::optional<Combination> DisplayCombination() {
  Registers regs;
  regs.ax = 0x1A00;
  VideoInterrupt(regs);
  // The BIOS confirms the service by returning its function number in AL; without that, BL and BH
  // mean nothing.
  if (regs.al() != 0x1A) return std::nullopt;
  return Combination{regs.bl(), regs.bh()};
}

struct EgaInformation {
  uint8_t mono, memory, switches;
};

std::optional<EgaInformation> EgaInfo() {
  Registers regs;
  regs.ax = 0x1200;
  regs.bx = 0x0010;
  // CL starts at FFh so that a service which failed to set it would not pass for one reporting a
  // real switch setting such as 9.
  regs.cx = 0xFFFF;
  VideoInterrupt(regs);
  // BL still holding the 10h of the request means that no EGA BIOS answered.
  if (regs.bl() == 0x10) return std::nullopt;
  return EgaInformation{regs.bh(), regs.bl(), regs.cl()};
}

// What one machine must answer. With -1 in activeCode or switches the service must be absent, and
// the fields that go with it are not compared.
struct ProbeCase {
  const char* machine;
  int activeCode;  // -1: no display combination service
  int inactiveCode;
  int switches;  // -1: no EGA information service
  int egaMono;
  bool colourCrtc;
  bool monoCrtc;
  bool retraceChanges;
  uint8_t herculesId;
};

// The pairs show that order matters only to some probes: "vga+hgc" gives active 08h and inactive
// 01h, "hgc+vga" the reverse, while the EGA switches stay 9 and both CRT controllers answer either
// way.
TEST(Probes, EachMachineAnswersAsItsCardsWould) {
  const ProbeCase cases[] = {
      {"vga", 0x08, 0x00, 9, 0, true, false, false, 0},
      {"vga-mono", 0x07, 0x00, 11, 1, false, true, false, 0},
      {"mcga", 0x0C, 0x00, -1, 0, true, false, false, 0},
      {"ega", -1, 0, 9, 0, true, false, false, 0},
      {"ega-cd", -1, 0, 7, 0, true, false, false, 0},
      {"ega-mono", -1, 0, 11, 1, false, true, false, 0},
      {"cga", -1, 0, -1, 0, true, false, false, 0},
      {"mda", -1, 0, -1, 0, false, true, false, 0},
      {"hgc", -1, 0, -1, 0, false, true, true, 0x00},
      {"hgc-plus", -1, 0, -1, 0, false, true, true, 0x10},
      {"incolor", -1, 0, -1, 0, false, true, true, 0x50},
      {"none", -1, 0, -1, 0, false, false, false, 0},
      {"vga+hgc", 0x08, 0x01, 9, 0, true, true, true, 0x00},
      {"hgc+vga", 0x01, 0x08, 9, 0, true, true, true, 0x00},
      {"mcga+mda", 0x0C, 0x01, -1, 0, true, true, false, 0},
      {"ega+hgc-plus", -1, 0, 9, 0, true, true, true, 0x10},
      {"ega-mono+cga", -1, 0, 11, 1, true, true, false, 0},
      {"cga+mda", -1, 0, -1, 0, true, true, false, 0},
      {"incolor+cga", -1, 0, -1, 0, true, true, true, 0x50},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.machine);
    InstallMachineByName(c.machine);
    const std::optional<Combination> combination = DisplayCombination();
    // The service's presence is settled first, so that a missing answer stops the test and an
    // unexpected one is not skipped.
    ASSERT_EQ(combination.has_value(), c.activeCode >= 0);
    if (combination) {
      EXPECT_EQ(combination->active, c.activeCode);
      EXPECT_EQ(combination->inactive, c.inactiveCode);
    }
    const std::optional<EgaInformation> ega = EgaInfo();
    ASSERT_EQ(ega.has_value(), c.switches >= 0);
    if (ega) {
      EXPECT_EQ(ega->switches, c.switches);
      EXPECT_EQ(ega->mono, c.egaMono);
      // 3 is the BIOS code for 256 KiB of display memory.
      EXPECT_EQ(ega->memory, 3);
    }
    EXPECT_EQ(CrtcAnswers(0x3D4), c.colourCrtc);
    EXPECT_EQ(CrtcAnswers(0x3B4), c.monoCrtc);
    EXPECT_EQ(MonochromeRetraceChanges(), c.retraceChanges);
    // The model bits count only on a card whose retrace bit changes; an undecoded 3BAh would give
    // FFh & 70h = 70h, which is no model.
    if (c.retraceChanges) {
      EXPECT_EQ(In(0x3BA) & 0x70, c.herculesId);
    }
  }
}

TEST(Probes, TheProbeRestoresTheCursorRegister) {
  InstallMachineByName("cga");
  Out(0x3D4, 0x0F);
  Out(0x3D5, 0x42);
  EXPECT_TRUE(CrtcAnswers(0x3D4));
  Out(0x3D4, 0x0F);
  EXPECT_EQ(In(0x3D5), 0x42);
  // A register the 6845 does not let the processor read.
  Out(0x3D4, 0x01);
  Out(0x3D5, 0x66);
  // This is why the probe uses register 15: with a write-only register, a fitted card would look
  // absent.
  EXPECT_NE(In(0x3D5), 0x66);
}

TEST(Probes, CardSettingsOverrideIdsSwitchesAndRetrace) {
  MachineConfig config;
  CardConfig hercules{CardKind::kHgc, DisplayKind::kMonochrome};
  // None of the Hercules models has 30h as its own id, so reading it back proves that the setting
  // was used.
  hercules.herculesId = 0x30;
  config.cards = {hercules};
  InstallMachine(config);
  ASSERT_TRUE(MonochromeRetraceChanges());
  EXPECT_EQ(In(0x3BA) & 0x70, 0x30);

  hercules.retraceRuns = false;  // a Hercules card with its retrace stopped looks like an MDA
  // The vector holds a copy of the card, so the changed one has to be put in again before
  // installing.
  config.cards = {hercules};
  InstallMachine(config);
  EXPECT_FALSE(MonochromeRetraceChanges());

  CardConfig ega{CardKind::kEga, DisplayKind::kEnhancedColour};
  // The usual setting for this display is 9, as in the table above, so 4 can only come from the
  // override.
  ega.egaSwitches = 4;
  config.cards = {ega};
  InstallMachine(config);
  ASSERT_TRUE(EgaInfo().has_value());
  EXPECT_EQ(EgaInfo()->switches, 4);
}

// The vertical retrace bit comes, and goes again, within a bounded number of
// reads.
TEST(StatusPorts, VerticalRetraceComesAndGoes) {
  const struct {
    const char* machine;
    uint16_t port;
  } cases[] = {{"cga", 0x3DA},  {"ega", 0x3DA},      {"vga", 0x3DA},
               {"mcga", 0x3DA}, {"ega-mono", 0x3BA}, {"vga-mono", 0x3BA}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    InstallMachineByName(c.machine);
    // Both loops give up at 1000 reads, so a stuck bit fails the test instead of hanging it; the
    // real limit is fewer than 100. The first loop may end at once if the bit is already set.
    int reads = 0;
    while ((In(c.port) & 0x08) == 0 && reads < 1000) ++reads;
    EXPECT_LT(reads, 100);
    reads = 0;
    while ((In(c.port) & 0x08) != 0 && reads < 1000) ++reads;
    EXPECT_LT(reads, 100);
  }
}

// The cases include the colour ports on monochrome machines and the reverse, and registers that a
// related card has but this one lacks, such as 3BFh on an MDA.
TEST(Ports, UndecodedPortsReadFFAndIgnoreWrites) {
  const struct {
    const char* machine;
    uint16_t port;
  } cases[] = {{"cga", 0x3BA},      {"cga", 0x3CF},      {"cga", 0x3B5},  {"mda", 0x3DA},
               {"mda", 0x3D5},      {"vga", 0x3BA},      {"vga", 0x3B5},  {"vga-mono", 0x3DA},
               {"vga-mono", 0x3D5}, {"ega-mono", 0x3D4}, {"mcga", 0x3CF}, {"vga", 0x3D8},
               {"mda", 0x3BF},      {"none", 0x3D5},     {"vga", 0x0278}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    InstallMachineByName(c.machine);
    // A port that stored the byte would read back 00h, not FFh.
    Out(c.port, 0x00);
    EXPECT_EQ(In(c.port), 0xFF) << std::hex << c.port;
  }
}

TEST(PortTrace, LogsTheProgramsOwnAccessesButNotTheBiosOnes) {
  Machine& machine = InstallMachineByName("vga");
  Out(0x3D4, 0x0F);  // before tracing: not logged
  machine.SetPortTracing(true);
  Out(0x3CE, 0x08);
  // The status changes from read to read, so the value seen here is kept to compare with the
  // logged one.
  const uint8_t status = In(0x3DA);
  In(0x0300);  // nobody decodes it
  Registers regs;
  regs.ax = 0x0012;  // the mode set programs many registers itself
  VideoInterrupt(regs);
  regs.ax = 0x0600;
  // DH = 1Dh and DL = 4Fh are row 29 and column 79, the last cell of the 80x30 text grid in mode
  // 12h.
  regs.dx = 0x1D4F;
  VideoInterrupt(regs);
  Out(0x3CF, 0xFF);
  const std::vector<PortAccess>& trace = machine.portTrace();
  // The four are the write to 3CEh, the reads of 3DAh and 300h, and the write to 3CFh. The size
  // must be right before trace[3] is touched.
  ASSERT_EQ(trace.size(), 4u);
  EXPECT_TRUE(trace[0].isOut);
  EXPECT_EQ(trace[0].port, 0x3CE);
  EXPECT_EQ(trace[0].value, 0x08);
  EXPECT_FALSE(trace[1].isOut);
  EXPECT_EQ(trace[1].port, 0x3DA);
  EXPECT_EQ(trace[1].value, status);
  EXPECT_EQ(trace[2].port, 0x300);
  EXPECT_EQ(trace[2].value, 0xFF);
  EXPECT_EQ(trace[3].port, 0x3CF);
}

}  // namespace
}  // namespace platform
