// The IBM colour graphics adapter: 16 KiB at B8000h mirrored up to BFFFFh,
// 6845 at 3D4h/3D5h (also at the other even/odd ports from 3D0h), mode
// control 3D8h, colour select 3D9h, status 3DAh (bit 0 toggles, bit 3 the
// vertical retrace, reached within a bounded number of reads).
#pragma once

#include <vector>

#include "platform/crtc6845.h"
#include "platform/display_card.h"
#include "platform/video_ports.h"

namespace platform {

struct TextScreen;

class Cga final : public DisplayCard {
 public:
  explicit Cga(const CardConfig& config);

  bool Decodes(uint32_t address) const override;
  uint8_t Read(uint32_t address) override { return Decodes(address) ? Peek(address) : 0xFF; }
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
  bool graphics() const { return (modeControl_ & 0x02) != 0; }
  bool videoOn() const { return (modeControl_ & 0x08) != 0; }
  TextScreen ShownText() const;

  std::vector<uint8_t> memory_;
  Crtc6845 crtc_;
  BeamClock beam_;
  uint8_t modeControl_ = 0;
  uint8_t colourSelect_ = 0;
};

// The 6845 values of the CGA-compatible modes 0 to 6.
void CgaCrtcValues(int mode, uint8_t values[16]);

// The memory of a CGA-compatible mode set that clears it: in text, every
// cell a space in light grey on black; in graphics, every dot colour 0.
void ClearCgaMemory(bool text, std::vector<uint8_t>* memory);

}  // namespace platform
