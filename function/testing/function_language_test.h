// A fresh machine and fresh compiler, text, Scale and cursor state for every
// test of the function language.
#pragma once

#include <gtest/gtest.h>

#include "display/draw.h"
#include "editor/function_text.h"
#include "function/compiler.h"
#include "function/whole_power.h"
#include "graph/scale.h"
#include "platform/machine.h"

namespace kurvo {

class FunctionLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InstallMachine({});
    ResetCompilerState();
    ResetWholePowers();
    ResetFunctionText();
    ResetScale();
    ResetDrawState();
  }
};

}  // namespace kurvo
