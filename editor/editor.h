// The function line editor and the key wait with the cursor mark.
#pragma once

#include <cstdint>

#include "editor/function_text.h"

namespace kurvo {

void EditFunction(FunctionText& text, int16_t& position, int16_t& screenColumn);
void EditKey(FunctionText& text, int16_t& position, int16_t& screenColumn, int16_t& row,
             int16_t leftColumn, int16_t rightColumn);
void ShowEditSlice(int16_t position, int16_t screenColumn, int16_t row, int16_t leftColumn,
                   int16_t rightColumn, const FunctionText& text);
// Reads one key into the Key event while the cursor mark shows under the
// cell at (column, row).
void WaitKeyWithMark(int16_t column, int16_t row);

}  // namespace kurvo
