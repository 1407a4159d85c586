// The graph dump to a 9-pin printer (Alt-O).
#pragma once

#include <cstdint>

namespace kurvo {

// Alt-O: sends the whole graphics screen to device PRN as 120-dpi ESC/P bit
// images, one band of 8 pixel rows after the other while the band lies
// within pixelHeight (640 columns, 720 in mode 7), read from video memory in
// the layout of the mode; planar modes print every pixel that is not the
// background. Between bands PollKey looks at the keyboard: Esc stops the
// dump, other keys are swallowed. Ends with the closing command. A PRN that
// cannot be opened gets no band; a band header that cannot be written ends
// the program with the run time's I/O error report. In planar modes leaves
// Colour Compare holding the background and the controller's index on it.
void PrintGraph();

// The character of a waiting key (its scan code in scanCode), taken with
// ReadBiosKey (Ctrl-C and Ctrl-Break end the program), or FFh when none is
// waiting. keyEvent is not touched.
uint8_t PollKey(uint8_t& scanCode);

// Program start: no printer file (a dump leaves it open for the next one,
// which closes it first).
void ResetPrinterState();

}  // namespace kurvo
