/*
 * Checks the keyboard service of INT 16h and the key buffer beneath it. Most tests queue keys in a
 * scripted host attached to the installed machine, then fetch them through WaitKey and TestKey,
 * which fill a register record as a caller of the interrupt would. The last two go without a host:
 * one drives the buffer directly, the other waits with nobody to give a key.
 */
#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/exit.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/testing/machine_by_name.h"
#include "platform/testing/scripted_host.h"

namespace platform {
namespace {

// When no key can come, the call ends in a machine stop instead of a result, so tests that expect
// this run it inside RunProgram.
uint16_t WaitKey() {
  Registers regs;
  regs.ax = 0x0000;
  KeyboardInterrupt(regs);
  return regs.ax;
}

// The key waiting, or nullopt.
std::optional<uint16_t> TestKey() {
  Registers regs;
  regs.ax = 0x0100;
  KeyboardInterrupt(regs);
  // AX counts only when the flag is clear; nullopt also keeps no key apart from the 0000h of
  // Ctrl-Break.
  if (regs.zeroFlag) return std::nullopt;
  return regs.ax;
}

class KeyboardBios : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = &InstallMachineByName("vga");
    machine_->SetHost(&host_);
  }
  // The host is a member of the fixture, so the machine must let go of it before it is destroyed.
  void TearDown() override { machine_->SetHost(nullptr); }
  Machine* machine_ = nullptr;
  ScriptedHost host_;
};

// Each word has the scan code high and the character low: 2D78h is scan code 2Dh with 'x' (78h),
// and Alt-F has character 0.
TEST_F(KeyboardBios, WaitTakesScriptedKeysInOrder) {
  host_.AddKey(AltKeyWord('F'));
  host_.AddText("x/2");
  host_.AddKey(kEnterKey);
  EXPECT_EQ(WaitKey(), 0x2100);
  EXPECT_EQ(WaitKey(), 0x2D78);
  EXPECT_EQ(WaitKey(), 0x352F);
  EXPECT_EQ(WaitKey(), 0x0332);
  EXPECT_EQ(WaitKey(), 0x1C0D);
  EXPECT_EQ(host_.keyWaits(), 5);
  const MachineStop stop = RunProgram([] { WaitKey(); });
  EXPECT_EQ(stop.reason, StopReason::kKeysExhausted);
  EXPECT_EQ(stop.exitCode, 0);
}

// A key typed ahead shows at the test the key script names, and stays in
// the buffer until a wait takes it.
TEST_F(KeyboardBios, TestSeesATypeaheadKeyAndLeavesIt) {
  host_.AddKey(AltKeyWord('O'));
  host_.AddKey(kEscKey, 2);  // visible to the third test after Alt-O was taken
  EXPECT_EQ(WaitKey(), 0x1800);
  EXPECT_FALSE(TestKey());
  EXPECT_FALSE(TestKey());
  EXPECT_EQ(TestKey(), kEscKey);
  EXPECT_EQ(TestKey(), kEscKey);  // still there
  EXPECT_EQ(WaitKey(), kEscKey);
  // Only Alt-O needed the host to wait; Esc was already in the buffer when it was taken.
  EXPECT_EQ(host_.keyWaits(), 1);
}

TEST_F(KeyboardBios, AKeyWithoutTypeaheadIsOnlyHandedToAWait) {
  host_.AddKey(kEnterKey);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(TestKey());
  EXPECT_EQ(WaitKey(), kEnterKey);
}

TEST_F(KeyboardBios, CtrlBreakIsZeroAndRaisesTheBreakFlag) {
  host_.AddKey(kCtrlBreakKey);
  EXPECT_FALSE(machine_->keyboard().breakPending());
  EXPECT_EQ(WaitKey(), 0x0000);
  EXPECT_TRUE(machine_->keyboard().breakPending());
  // The same flag must show in the BIOS data area, where a program may look for it directly.
  EXPECT_EQ(PeekByte(0x40, 0x71) & 0x80, 0x80);
  machine_->keyboard().ClearBreak();
  EXPECT_FALSE(machine_->keyboard().breakPending());
}

TEST(KeyboardBuffer, HoldsFifteenKeysInTheDataAreaAndDropsMore) {
  Machine& machine = InstallMachineByName("cga");
  Keyboard& keyboard = machine.keyboard();
  // The ring has sixteen words but one stays free, since equal head and tail mean empty. So 1E61h
  // to 1E6Fh are kept and the last five pushes are lost.
  for (int i = 0; i < 20; ++i) keyboard.Push(static_cast<uint16_t>(0x1E61 + i));
  EXPECT_EQ(keyboard.Count(), 15);
  EXPECT_EQ(PeekWord(0x40, 0x1E), 0x1E61);  // the ROM's buffer
  EXPECT_EQ(PeekWord(0x40, 0x1A), 0x1E);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(keyboard.Take(), 0x1E61 + i);
  EXPECT_TRUE(keyboard.Empty());
  EXPECT_FALSE(keyboard.Take().has_value());
  // Round the ring again.
  for (int i = 0; i < 10; ++i) keyboard.Push(static_cast<uint16_t>(i + 1));
  // Fifteen keys have moved head and tail to the ring's last word, so these ten run over its end
  // and go on at the start.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(keyboard.Take(), i + 1);
}

// Without a host the wait stops the machine as a finished script does, while a test simply finds
// no key.
TEST(KeyboardBiosWithoutHost, AWaitStopsTheMachine) {
  InstallMachineByName("cga");
  const MachineStop stop = RunProgram([] { WaitKey(); });
  EXPECT_EQ(stop.reason, StopReason::kKeysExhausted);
  EXPECT_FALSE(TestKey());
}

}  // namespace
}  // namespace platform
