// The GoogleTest fixture of the program's tests that need no screen of their
// own: a machine with no display adapter and the program at its start
// state, set up before each test and reset again after it.
#pragma once

#include <gtest/gtest.h>

#include "shell/program_entry.h"
#include "shell/testing/program_harness.h"

namespace kurvo::test_support {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { StartProgram(platform::MachineConfig{}); }
  void TearDown() override { ResetProgramState(); }
};

}  // namespace kurvo::test_support
