// The title/help screen and the closing screen.
#pragma once

#include <cstdint>
#include <string_view>

namespace kurvo {

// At start-up and on Alt-H: InitDisplay and LeaveGraphicsMode, the framed
// title and help text, then a key through the console's read-key into
// keyEvent.character. On an MDA: "Sorry, need graphics card." for three
// seconds and no graphics mode. Otherwise enters the graphics mode the
// adapter calls for (7 when mode 7 is in force, 16 on an EGA, 18 on a VGA,
// else 6; EnterGraphicsMode refuses what the card cannot show) and draws
// the frame. Changes what InitDisplay changes, graphicsActive,
// keyEvent.character and textCursor; the Function text and the Scale stay.
void ShowTitleScreen();

// After the command loop: InitDisplay and LeaveGraphicsMode, the framed
// closing text, and a key into keyEvent.character. Leaves the text mode in
// force.
void ShowClosingScreen();

// Writes a double-line frame into the 80-column text screen at
// geometry.videoSegment (the coordinates taken as 8-bit values; a top
// corner on a bottom corner already there becomes a join), centres the
// title (its first 80 characters) in the top border through the console,
// and sets the console window to (left + columnInset, top + rowInset) -
// (80, 25) with the cursor at its top left. With cgaFlag it waits for a
// vertical retrace (a bounded number of reads) and blanks the picture
// while it writes; the video-enable write at the end is made on every
// adapter.
void OpenFramedWindow(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t columnInset,
                      int16_t rowInset, uint8_t attribute, std::string_view title);

}  // namespace kurvo
