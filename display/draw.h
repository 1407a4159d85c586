// Drawing primitives: they write the adapter's video memory directly in the
// CGA (mode 6), Hercules (mode 7) or planar EGA/VGA (modes above 7) layout.
#pragma once

#include <cstdint>
#include <string_view>

namespace kurvo {

struct TextCursor {
  int16_t column = 1;
  int16_t row = 1;
};

// Where DrawText draws next.
extern TextCursor textCursor;

void SetTextCursor(int16_t column, int16_t row);
void PutPixel(int16_t x, int16_t y, bool on);
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool on);
void DrawGlyph(uint16_t column, uint16_t row, uint8_t character);
void DrawText(std::string_view text);

void ResetDrawState();

}  // namespace kurvo
