// BIOS services of the current machine, called with a register record as
// a software interrupt would be.
//
// INT 10h: AH=00h set mode (AL), AH=0Fh read mode (AL mode, AH columns,
// BH page), AX=0600h clear a window (BH fill, CH/CL top row/column, DH/DL
// bottom row/column), AH=12h BL=10h EGA information (BH colour/mono, BL
// memory, CH feature bits, CL switch setting; BL unchanged without an EGA
// BIOS), AX=1A00h read display combination (AL=1Ah, BL active, BH inactive;
// AL unchanged without a VGA/MCGA BIOS).
// INT 16h: AH=00h wait for and take a key (AL character, AH scan code;
// Ctrl-Break gives 0000h), AH=01h test for a key (zeroFlag set when none,
// else AX holds the key, which stays buffered).
#pragma once

#include <cstdint>

namespace platform {

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  bool zeroFlag = false;

  uint8_t al() const { return ax & 0xFF; }
  uint8_t ah() const { return ax >> 8; }
  uint8_t bl() const { return bx & 0xFF; }
  uint8_t bh() const { return bx >> 8; }
  uint8_t cl() const { return cx & 0xFF; }
  uint8_t ch() const { return cx >> 8; }
  uint8_t dl() const { return dx & 0xFF; }
  uint8_t dh() const { return dx >> 8; }
  void set_al(uint8_t v) { ax = (ax & 0xFF00) | v; }
  void set_ah(uint8_t v) { ax = (ax & 0x00FF) | (v << 8); }
  void set_bl(uint8_t v) { bx = (bx & 0xFF00) | v; }
  void set_bh(uint8_t v) { bx = (bx & 0x00FF) | (v << 8); }
  void set_cl(uint8_t v) { cx = (cx & 0xFF00) | v; }
  void set_ch(uint8_t v) { cx = (cx & 0x00FF) | (v << 8); }
  void set_dl(uint8_t v) { dx = (dx & 0xFF00) | v; }
  void set_dh(uint8_t v) { dx = (dx & 0x00FF) | (v << 8); }
};

void VideoInterrupt(Registers& regs);     // INT 10h
void KeyboardInterrupt(Registers& regs);  // INT 16h

}  // namespace platform
