#include "host/interactive_frontend.h"

#include <gtest/gtest.h>

#include <deque>
#include <sstream>
#include <vector>

#include "host/cli/key_script.h"
#include "host/printer/printer_sink.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/system_bus.h"
#include "platform/testing/machine_by_name.h"

namespace host {
namespace {

// Each pump hands over the next batch of keys the "person" typed.
class FakeFrontend : public InteractiveFrontend {
 public:
  explicit FakeFrontend(Session& session) : InteractiveFrontend(session) {}

  std::deque<std::vector<uint16_t>> batches;
  std::vector<int> timeouts;
  int shows = 0;

  using InteractiveFrontend::RequestRedraw;

 protected:
  void PumpEvents(platform::Machine& machine, int timeoutMilliseconds) override {
    (void)machine;
    timeouts.push_back(timeoutMilliseconds);
    if (batches.empty()) return;
    for (uint16_t key : batches.front()) QueueKey(key);
    batches.pop_front();
  }
  void Show(platform::Machine& machine) override {
    (void)machine;
    ++shows;
  }
};

class InteractiveFrontendTest : public ::testing::Test {
 protected:
  InteractiveFrontendTest()
      : machine_(platform::InstallMachineByName("vga")),
        session_(MakeDiscardingPrinter(), nullptr, err_),
        frontend_(session_) {}

  // session_ is built with err_ and frontend_ with session_, so the three must stay declared in
  // this order.
  std::ostringstream err_;
  platform::Machine& machine_;
  Session session_;
  FakeFrontend frontend_;
};

TEST_F(InteractiveFrontendTest, TypingAheadOfAFullBufferLosesNoKey) {
  std::vector<uint16_t> typed;
  typed.reserve(20);
  for (int i = 0; i < 20; ++i) typed.push_back(static_cast<uint16_t>(0x1E61 + i));
  frontend_.batches.push_back(typed);
  std::vector<uint16_t> taken;
  while (taken.size() < typed.size()) {
    if (machine_.keyboard().Empty()) frontend_.WaitForKey(machine_);
    EXPECT_LE(machine_.keyboard().Count(), 15);
    taken.push_back(*machine_.keyboard().Take());
  }
  EXPECT_EQ(taken, typed);
  EXPECT_EQ(frontend_.timeouts, (std::vector<int>{-1})) << "one wait, keys fed as room came";
}

TEST_F(InteractiveFrontendTest, DrawsOnlyAChangedPicture) {
  frontend_.batches = {{0x1C0D}, {0x1C0D}, {0x1C0D}};
  frontend_.WaitForKey(machine_);
  machine_.keyboard().Take();
  EXPECT_EQ(frontend_.shows, 1);
  frontend_.WaitForKey(machine_);  // nothing changed meanwhile
  machine_.keyboard().Take();
  EXPECT_EQ(frontend_.shows, 1);
  machine_.bus().Write(0xB8000, 'A');
  frontend_.WaitForKey(machine_);
  machine_.keyboard().Take();
  EXPECT_EQ(frontend_.shows, 2);
  frontend_.RequestRedraw();
  frontend_.KeyTested(machine_);
  EXPECT_EQ(frontend_.shows, 3);
}

// A delay sleeps in the event wait, never longer than asked, and takes the
// keys typed meanwhile.
TEST_F(InteractiveFrontendTest, DelaySleepsInTheEventWait) {
  frontend_.batches = {{0x011B}};
  frontend_.Delay(machine_, 30);
  ASSERT_FALSE(frontend_.timeouts.empty());
  for (int timeout : frontend_.timeouts) {
    EXPECT_GT(timeout, 0);
    EXPECT_LE(timeout, 30);
  }
  EXPECT_EQ(machine_.keyboard().Peek(), std::optional<uint16_t>(0x011B));
}

KeyScript ScriptOf(const char* text) {
  KeyScript script;
  ScriptError error;
  EXPECT_TRUE(ParseKeyScript(text, &script, &error)) << DescribeScriptError(error);
  return script;
}

// A key script typed ahead goes in as a headless run hands it: a key at each
// wait, @N at a test, nothing shown in between; the person's keys, even
// those typed meanwhile (Esc, taken at the first look), come after it.
TEST_F(InteractiveFrontendTest, TypedAheadKeysComeAsAScriptHandsThemThenThePersons) {
  platform::Keyboard& keyboard = machine_.keyboard();
  frontend_.TypeAhead(ScriptOf("\"a\" \"b\" @2 \"c\""));
  frontend_.batches = {{0x011B}};  // the person's Esc
  frontend_.WaitForKey(machine_);
  EXPECT_EQ(keyboard.Take(), std::optional<uint16_t>(0x1E61));
  frontend_.KeyTested(machine_);  // "b" is for a wait only
  EXPECT_TRUE(keyboard.Empty());
  frontend_.WaitForKey(machine_);
  EXPECT_EQ(keyboard.Take(), std::optional<uint16_t>(0x3062));
  frontend_.Delay(machine_, 5);
  frontend_.KeyTested(machine_);
  frontend_.KeyTested(machine_);
  EXPECT_TRUE(keyboard.Empty()) << "@2: not before the third test";
  frontend_.KeyTested(machine_);
  EXPECT_EQ(keyboard.Take(), std::optional<uint16_t>(0x2E63));
  EXPECT_EQ(frontend_.shows, 1) << "only the delay shows the screen";
  frontend_.WaitForKey(machine_);
  EXPECT_EQ(keyboard.Take(), std::optional<uint16_t>(0x011B));
  EXPECT_TRUE(frontend_.batches.empty());
  for (int timeout : frontend_.timeouts) EXPECT_GE(timeout, 0) << "it never waited for the person";
}

}  // namespace
}  // namespace host
