/*
 * Keeps the shared formula in fixed places; length alone marks its end, as Assign leaves older
 * characters beyond it.
 */
#include "editor/function_text.h"

#include <algorithm>

namespace kurvo {

FunctionText functionText;
int16_t textPosition = 1;

void FunctionText::Clear() {
  places.fill(' ');
  length = 0;
}

void FunctionText::Assign(std::string_view text) {
  const std::size_t n = std::min<std::size_t>(text.size(), places.size());
  std::copy_n(text.data(), n, places.data());
  // The cap at 255 keeps this cast lossless.
  length = static_cast<uint8_t>(n);
}

void ResetFunctionText() {
  functionText.Clear();
  textPosition = 1;
}

}  // namespace kurvo
