// The Function text and the Text position.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kurvo {

// A string of at most 255 characters: a length and 255 character places.
struct FunctionText {
  uint8_t length = 0;
  std::array<char, 255> places{};

  std::string_view view() const { return {places.data(), length}; }
  // Every place blank, length 0.
  void Clear();
  // Keeps the first 255 characters.
  void Assign(std::string_view text);
};

// The current formula. Changed by the editor and by Alt-C (ClearPlot).
extern FunctionText functionText;
// 1-based index into the Function text: the editor's cursor and the
// compiler's scan index. The command loop sets it to 1 before every
// command; after a failed compile it holds where the compile stopped.
extern int16_t textPosition;

// Program start: functionText all blank with length 0, textPosition 1.
void ResetFunctionText();

}  // namespace kurvo
