#include "printer/printer_dump.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "display/graphics_layout.h"
#include "display/key_event.h"
#include "display/video_modes.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/text_console.h"
#include "platform/video_ports.h"

namespace kurvo {

namespace {

// Stays open after a dump; the next dump closes it first.
std::unique_ptr<platform::TextFile> printerFile;

platform::TextFile& PrinterFile() {
  if (!printerFile) printerFile = std::make_unique<platform::TextFile>();
  return *printerFile;
}

constexpr std::string_view kLineSpacing8Dots{"\x1B\x33\x18", 3};
constexpr std::string_view kBandHeader640{"\x1B\x4C\x80\x02", 4};
constexpr std::string_view kBandHeader720{"\x1B\x4C\xD0\x02", 4};
// ESC A 12, then ESC and the byte 02h.
constexpr std::string_view kClosingCommand{"\x1B\x41\x0C\x1B\x02", 5};
constexpr uint8_t kEsc = 27;
constexpr int kMaxPrintWidth = 720;

// Offset of the first byte of pixel row y in the layout of the mode.
uint16_t RowOffset(int y) {
  if (geometry.mode > 7) return static_cast<uint16_t>(y * 80);
  if (geometry.mode == 7) return HerculesByteOffset(0, y);
  return CgaByteOffset(0, y);
}

// Bit 7 of a column byte is the band's top row (the top pin).
void BuildBand(int top, int printWidth, uint8_t invertMask,
               std::array<uint8_t, kMaxPrintWidth>& columns) {
  columns.fill(0);
  for (int r = 0; r < 8; ++r) {
    const int y = top + r;
    const auto bit = static_cast<uint8_t>(0x80 >> r);
    const uint16_t rowOffset = RowOffset(y);
    for (int x = 0; x < printWidth; ++x) {
      const uint8_t b =
          platform::PeekByte(geometry.videoSegment, static_cast<uint16_t>(rowOffset + x / 8)) ^
          invertMask;
      if (b & (0x80 >> (x % 8))) columns[x] |= bit;
    }
  }
}

}  // namespace

uint8_t PollKey(uint8_t& scanCode) {
  platform::Registers regs;
  regs.set_ah(0x01);
  platform::KeyboardInterrupt(regs);
  if (regs.zeroFlag) return 0xFF;
  uint8_t character = 0;
  ReadBiosKey(character, scanCode);
  return character;
}

void PrintGraph() {
  platform::TextFile& file = PrinterFile();
  // The first dump of a run closes a file that was never opened.
  file.Close();
  (void)platform::IoResult();
  file.Assign("PRN");
  file.Reset();
  if (platform::IoResult() == 0) {
    file.Append();
  } else {
    file.Rewrite();
  }
  const int openStatus = platform::IoResult();

  int printWidth = 640;
  std::string bandHeader(kBandHeader640);
  if (geometry.mode == 7) {
    bandHeader = kBandHeader720;
    printWidth = 720;
  }

  int top = 0;
  uint8_t invertMask = 0x00;
  if (geometry.mode > 7) {
    // Colour Compare against the background: in read mode 1 a read gives a
    // 1 for each background pixel, so inverted a 1 is a dot.
    platform::Out(platform::kGraphicsIndex, platform::kGraphicsColourCompare);
    platform::Out(platform::kGraphicsData, colours.background);
    invertMask = 0xFF;
  }

  file.Write(kLineSpacing8Dots);
  if (platform::IoResult() == 0 && openStatus == 0) {
    std::array<uint8_t, kMaxPrintWidth> columns{};
    while (top <= static_cast<int>(geometry.pixelHeight) - 8) {
      uint8_t scanCode = 0;
      // The keyboard is looked at only between bands.
      if (PollKey(scanCode) == kEsc) break;
      BuildBand(top, printWidth, invertMask, columns);
      top += 8;
      file.Write(bandHeader);
      platform::EndOnIoError();
      platform::Delay(30);
      for (int x = 0; x < printWidth; ++x) {
        file.WriteByte(columns[x]);
        // A column that does not go out is not sent again.
        if (platform::IoResult() != 0) platform::Delay(10);
      }
      file.WriteLineEnd();
      (void)platform::IoResult();
    }
  }
  file.Write(kClosingCommand);
  (void)platform::IoResult();
}

void ResetPrinterState() { printerFile.reset(); }

}  // namespace kurvo
