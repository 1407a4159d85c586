// What an Epson-compatible 9-pin printer puts on paper from its byte
// stream: the bit-image graphics, carriage return, line feed and line
// spacing commands that kurvo's graph dump uses. Every page comes out as a
// grey picture of 8-inch-wide paper at 240 dots per inch, square pixels,
// with each needle dot drawn round at its true place. Bytes the renderer does
// not understand are reported, never guessed at.
//
// Understood: CR; LF (paper up by the line spacing; paper fed past the end
// of an 11-inch fan-fold sheet goes on on a new page); FF (ends the page);
// ESC 3 n (spacing n/216 inch); ESC A n (n/72 inch); ESC 2 (1/6 inch);
// ESC @ (spacing 1/6 inch, head to the left); ESC K, ESC L, ESC Y, ESC Z
// n1 n2 and n1 + 256 n2 column bytes (bit images of 60, 120, 120 and 240
// columns per inch; bit 7 fires the top needle, needles 1/72 inch apart);
// ESC 02h, which kurvo sends last in every dump, ends the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/pictures/png_file.h"

namespace host {

// One needle dot: the left edge of its column in 1/240 inch and the top of
// its needle row in 1/216 inch, from the top left of the page.
struct PrinterDot {
  int32_t x240 = 0;
  int32_t y216 = 0;
};

// A white page of the paper width, tall enough for the dots and for the
// paper fed to paperEnd216, with each dot drawn round.
PngImage DrawPrinterPage(const std::vector<PrinterDot>& dots, int32_t paperEnd216);

// Where the centre of a dot lands on the page, in pixels.
double DotCentreX(const PrinterDot& dot);
double DotCentreY(const PrinterDot& dot);

class PrinterRenderer {
 public:
  static constexpr int kDotsPerInch = 240;
  static constexpr int kPaperWidth = 8 * kDotsPerInch;
  // The length of a fan-fold sheet (the printer's form length at power-on),
  // in 1/216 inch: the longest a page gets.
  static constexpr int32_t kSheetLength216 = 11 * 216;

  using PageHandler = std::function<void(const PngImage& page)>;
  // offset counts the bytes of the whole stream from 0.
  using ProblemHandler = std::function<void(std::size_t offset, const std::string& problem)>;

  PrinterRenderer(PageHandler onPage, ProblemHandler onProblem);

  void Feed(const uint8_t* data, std::size_t size);
  // The end of the stream: a page that received anything is finished, and a
  // command cut short is reported.
  void Finish();

 private:
  void Byte(uint8_t byte);
  void Command();
  void EndPage();

  PageHandler onPage_;
  ProblemHandler onProblem_;
  std::size_t offset_ = 0;        // of the byte being handled
  bool pageTouched_ = false;      // a byte arrived since the page began
  int32_t x240_ = 0;              // head position
  int32_t y216_ = 0;              // paper position
  int32_t lineSpacing216_ = 36;   // 1/6 inch
  std::vector<uint8_t> command_;  // an ESC sequence being gathered
  std::size_t commandOffset_ = 0;
  int32_t imageColumnsLeft_ = 0;
  int32_t imageStep240_ = 0;
  uint8_t imageCommand_ = 0;
  std::vector<PrinterDot> dots_;
};

}  // namespace host
