// The display cards' I/O ports and the numbers of the registers behind their
// index ports, by the names the hardware's registers go by. The program
// reaches them through In/Out (ports.h); the cards decode them.
#pragma once

#include <cstdint>

namespace platform {

// ---- ports ----

// The monochrome addresses: the MDA and Hercules cards, and an EGA or VGA
// on a monochrome display (or in modes 7 and 15).
constexpr uint16_t kMonoCrtcIndex = 0x3B4;
constexpr uint16_t kMonoCrtcData = 0x3B5;
constexpr uint16_t kMonoModeControl = 0x3B8;  // MDA and Hercules
constexpr uint16_t kMonoStatus = 0x3BA;
constexpr uint16_t kHerculesConfig = 0x3BF;

// The EGA and VGA (the DAC also on the MCGA).
constexpr uint16_t kAttributeController = 0x3C0;  // index and data by turns
constexpr uint16_t kAttributeRead = 0x3C1;        // VGA: reads the data
constexpr uint16_t kMiscOutput = 0x3C2;           // written; read: input status 0
constexpr uint16_t kVideoSubsystemEnable = 0x3C3;
constexpr uint16_t kSequencerIndex = 0x3C4;
constexpr uint16_t kSequencerData = 0x3C5;
constexpr uint16_t kDacPelMask = 0x3C6;
constexpr uint16_t kDacReadIndex = 0x3C7;  // read: whether the DAC is being read
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kMiscOutputRead = 0x3CC;  // VGA
constexpr uint16_t kGraphicsIndex = 0x3CE;
constexpr uint16_t kGraphicsData = 0x3CF;

// The colour addresses: the CGA, the MCGA, and an EGA or VGA on a colour
// display.
constexpr uint16_t kColourCrtcIndex = 0x3D4;
constexpr uint16_t kColourCrtcData = 0x3D5;
constexpr uint16_t kCgaModeControl = 0x3D8;
constexpr uint16_t kCgaColourSelect = 0x3D9;
constexpr uint16_t kColourStatus = 0x3DA;

// ---- registers behind the index ports ----

// CRT controller (6845 and its descendants).
constexpr uint8_t kCrtcHorizontalDisplayed = 1;
constexpr uint8_t kCrtcMaximumScanLine = 9;
constexpr uint8_t kCrtcCursorStart = 10;
constexpr uint8_t kCrtcCursorEnd = 11;
constexpr uint8_t kCrtcStartHigh = 12;
constexpr uint8_t kCrtcStartLow = 13;
constexpr uint8_t kCrtcCursorHigh = 14;
constexpr uint8_t kCrtcCursorLow = 15;
constexpr uint8_t kCrtcLightPenHigh = 16;
constexpr uint8_t kCrtcLightPenLow = 17;
constexpr uint8_t kCrtcUnderlineLocation = 20;  // EGA and VGA

// Sequencer.
constexpr uint8_t kSequencerReset = 0;
constexpr uint8_t kSequencerClockingMode = 1;
constexpr uint8_t kSequencerMapMask = 2;
constexpr uint8_t kSequencerCharacterMapSelect = 3;
constexpr uint8_t kSequencerMemoryMode = 4;

// Graphics controller.
constexpr uint8_t kGraphicsSetReset = 0;
constexpr uint8_t kGraphicsEnableSetReset = 1;
constexpr uint8_t kGraphicsColourCompare = 2;
constexpr uint8_t kGraphicsDataRotate = 3;
constexpr uint8_t kGraphicsReadMapSelect = 4;
constexpr uint8_t kGraphicsMode = 5;
constexpr uint8_t kGraphicsMiscellaneous = 6;
constexpr uint8_t kGraphicsColourDontCare = 7;
constexpr uint8_t kGraphicsBitMask = 8;

// Values of the graphics mode register: the write mode in bits 0-1, the
// read mode in bit 3.
constexpr uint8_t kWriteMode0 = 0x00;
constexpr uint8_t kWriteMode1 = 0x01;
constexpr uint8_t kWriteMode2 = 0x02;
constexpr uint8_t kReadMode1 = 0x08;

}  // namespace platform
