// The cards at the monochrome addresses without an EGA/VGA of their own:
// the IBM monochrome display adapter and the Hercules cards (HGC, HGC+,
// InColor).
//
// MDA: 4 KiB at B0000h, mirrored up to B7FFFh; 6845 at 3B4h/3B5h (also
// answering at the other even/odd ports from 3B0h), mode control 3B8h,
// status 3BAh whose bit 7 never changes.
// Hercules: 64 KiB at B0000h-BFFFFh, the upper 32 KiB (B8000h) decoded only
// while configuration port 3BFh bit 1 is set; 3B8h bit 1 switches to
// 720x348 graphics (allowed by 3BFh bit 0), bit 7 shows page 1 (allowed by
// 3BFh bit 1). Status 3BAh bit 7 toggles between reads (vertical retrace)
// and bits 4-6 carry the model: 00h HGC, 10h HGC+, 50h InColor.
#pragma once

#include <vector>

#include "platform/crtc6845.h"
#include "platform/display_card.h"
#include "platform/video_ports.h"

namespace platform {

struct TextScreen;

class MonochromeCard final : public DisplayCard {
 public:
  explicit MonochromeCard(const CardConfig& config);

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
  uint16_t CrtcPort() const override { return kMonoCrtcIndex; }

  void DescribePicture(PictureFormat* format) const override;
  void ScanOutRows(const PictureBand& band) const override;
  void ListTextCells(IndexedPicture* picture) const override;

  bool hercules() const { return kind() != CardKind::kMda; }
  bool graphicsShown() const;
  int pageShown() const;

 private:
  TextScreen ShownText() const;
  uint32_t MemoryIndex(uint32_t address) const;

  std::vector<uint8_t> memory_;
  Crtc6845 crtc_;
  BeamClock beam_;
  uint8_t modeControl_ = 0;
  uint8_t configuration_ = 0;
};

}  // namespace platform
