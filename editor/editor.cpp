// Placeholder until the editor lands.
#include "editor/editor.h"

namespace kurvo {

void EditFunction(FunctionText&, int16_t&, int16_t&) {}
void EditKey(FunctionText&, int16_t&, int16_t&, int16_t&, int16_t, int16_t) {}
void ShowEditSlice(int16_t, int16_t, int16_t, int16_t, int16_t, const FunctionText&) {}
void WaitKeyWithMark(int16_t, int16_t) {}

}  // namespace kurvo
