// The title/help screen and the closing screen.
#pragma once

#include <cstdint>
#include <string_view>

namespace kurvo {

void ShowTitleScreen();
void ShowClosingScreen();
void OpenFramedWindow(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t columnInset,
                      int16_t rowInset, uint8_t attribute, std::string_view title);

}  // namespace kurvo
