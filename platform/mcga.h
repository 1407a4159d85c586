// The MCGA of the PS/2 models 25 and 30: 64 KiB seen at B800h (32K) in the
// CGA-compatible modes 0 to 6 and at A000h in modes 17 (640x480, one bit a
// pixel) and 19 (320x200, one byte a pixel); its CRT controller, mode
// control, colour select and status ports at 3D4h/3D5h, 3D8h, 3D9h, 3DAh as
// on a CGA, and a DAC at 3C6h-3C9h. Text in 8x16 cells.
#pragma once

#include <vector>

#include "platform/colour_dac.h"
#include "platform/crtc6845.h"
#include "platform/display_card.h"
#include "platform/video_ports.h"

namespace platform {

struct Rgb;
struct TextScreen;

class Mcga final : public DisplayCard {
 public:
  explicit Mcga(const CardConfig& config);

  bool Decodes(uint32_t address) const override;
  uint8_t Read(uint32_t address) override { return Peek(address); }
  void Write(uint32_t address, uint8_t value) override;
  uint8_t Peek(uint32_t address) const override;

  bool DecodesPort(uint16_t port) const override;
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  int ModeForRequest(int requested) const override;
  int CharacterHeight(int mode) const override;
  void ProgramMode(int mode, bool clearMemory) override;
  uint16_t CrtcPort() const override { return kColourCrtcIndex; }

  void DescribePicture(PictureFormat* format) const override;
  void ScanOutRows(const PictureBand& band) const override;
  void ListTextCells(IndexedPicture* picture) const override;

 private:
  bool text() const { return mode_ != 19 && mode_ != 17 && (modeControl_ & 0x02) == 0; }
  bool videoOn() const { return (modeControl_ & 0x08) != 0; }
  TextScreen ShownText() const;
  Rgb DacColour(int index) const;
  bool WindowOffset(uint32_t address, uint32_t* offset) const;

  std::vector<uint8_t> memory_;
  Crtc6845 crtc_;
  BeamClock beam_;
  int mode_ = 3;
  uint8_t modeControl_ = 0;
  uint8_t colourSelect_ = 0;
  ColourDac dac_;
};

}  // namespace platform
