#include "display/adapter_detection.h"

#include <array>
#include <utility>

#include "display/video_modes.h"
#include "platform/bios.h"
#include "platform/ports.h"
#include "platform/text_console.h"
#include "platform/video_ports.h"

namespace kurvo {

uint8_t adapterCode = kAdapterNone;
bool cgaFlag = false;

namespace {

struct DisplayPair {
  uint8_t adapter = kAdapterNone;
  uint8_t monitor = kMonitorNone;
};

using platform::kColourCrtcIndex;
using platform::kMonoCrtcIndex;
using platform::kMonoStatus;

// BIOS display combination codes 0 to 12 as (adapter, monitor). Codes the
// table does not cover (above 12) are read as no display.
constexpr std::array<DisplayPair, 13> kDisplayCombinations = {{
    {kAdapterNone, kMonitorNone},
    {kAdapterMda, kMonitorMonochrome},
    {kAdapterCga, kMonitorCga},
    {kAdapterNone, kMonitorNone},
    {kAdapterEga, kMonitorEga},
    {kAdapterEga, kMonitorMonochrome},
    {kAdapterNone, kMonitorNone},
    {kAdapterVga, kMonitorAnalogMonochrome},
    {kAdapterVga, kMonitorAnalogColour},
    {kAdapterNone, kMonitorNone},
    {kAdapterMcga, kMonitorEga},
    {kAdapterMcga, kMonitorAnalogMonochrome},
    {kAdapterMcga, kMonitorAnalogColour},
}};

// EGA configuration switches, halved, to the monitor they select. Settings
// 12 to 15 select no known monitor: kMonitorNone.
constexpr std::array<uint8_t, 6> kEgaSwitchMonitors = {
    kMonitorCga, kMonitorEga, kMonitorMonochrome, kMonitorCga, kMonitorEga, kMonitorMonochrome};

// The Hercules probe's results before they are renumbered kAdapterHgc,
// kAdapterHgcPlus and kAdapterInColor: the top bit set, counted from 128.
constexpr uint8_t kProbedHgc = 128;
constexpr uint8_t kProbedHgcPlus = 129;
constexpr uint8_t kProbedInColor = 130;

constexpr uint8_t kHerculesRetraceBit = 0x80;
constexpr uint8_t kHerculesIdBits = 0x70;
constexpr int kRetraceReads = 32768;
constexpr int kSettleIterations = 256;

DisplayPair CombinationPair(uint8_t code) {
  return code < kDisplayCombinations.size() ? kDisplayCombinations[code] : DisplayPair{};
}

uint8_t SwitchMonitor(uint8_t switches) {
  const unsigned index = switches / 2u;
  return index < kEgaSwitchMonitors.size() ? kEgaSwitchMonitors[index] : kMonitorNone;
}

void SetPrimary(DetectedDisplays& d, DisplayPair p) {
  d.primaryAdapter = p.adapter;
  d.primaryMonitor = p.monitor;
}
void SetSecondary(DetectedDisplays& d, DisplayPair p) {
  d.secondaryAdapter = p.adapter;
  d.secondaryMonitor = p.monitor;
}

void StorePair(DetectedDisplays& d, DisplayPair p) {
  if (d.primaryAdapter == kAdapterNone) {
    SetPrimary(d, p);
  } else {
    SetSecondary(d, p);
  }
}

// Writes 66h into the cursor-location-low register and reads it back: only
// a 6845 keeps it. The register is put back whether or not one answered.
bool CrtcPresent(uint16_t indexPort) {
  const uint16_t dataPort = indexPort + 1;
  platform::Out(indexPort, platform::kCrtcCursorLow);
  const uint8_t kept = platform::In(dataPort);
  platform::Out(dataPort, 0x66);
  // Give the controller time to latch the value. The counter is volatile so
  // that the compiler keeps the loop.
  volatile int settle = 0;
  while (settle < kSettleIterations) {
    settle = settle + 1;
  }
  const uint8_t answer = platform::In(dataPort);
  platform::Out(dataPort, kept);
  return answer == 0x66;
}

void ProbeMonochrome(DetectedDisplays& d) {
  if (!CrtcPresent(kMonoCrtcIndex)) return;
  // An MDA has no vertical-retrace bit at 3BAh bit 7; a Hercules card toggles it.
  const uint8_t kept = platform::In(kMonoStatus) & kHerculesRetraceBit;
  bool changed = false;
  for (int i = 0; i < kRetraceReads; ++i) {
    if ((platform::In(kMonoStatus) & kHerculesRetraceBit) != kept) {
      changed = true;
      break;
    }
  }
  if (!changed) {
    StorePair(d, {kAdapterMda, kMonitorMonochrome});
    return;
  }
  switch (platform::In(kMonoStatus) & kHerculesIdBits) {
    case 0x00:
      StorePair(d, {kProbedHgc, kMonitorMonochrome});
      break;
    case 0x10:
      StorePair(d, {kProbedHgcPlus, kMonitorMonochrome});
      break;
    default:
      StorePair(d, {kProbedInColor, kMonitorEga});
      break;
  }
}

uint8_t BiosVideoMode() {
  platform::Registers regs;
  regs.set_ah(0x0F);
  platform::VideoInterrupt(regs);
  return regs.al();
}

uint8_t RenumberHercules(uint8_t code) {
  return (code & 0x80) != 0 ? static_cast<uint8_t>(code - kProbedHgc + kAdapterHgc) : code;
}

}  // namespace

void DetectDisplays(DetectedDisplays& d) {
  d = DetectedDisplays{};
  bool probeEga = true;
  bool probeCga = true;
  bool probeMono = true;

  platform::Registers regs;
  regs.ax = 0x1A00;
  platform::VideoInterrupt(regs);
  if (regs.al() == 0x1A) {
    if (regs.bh() != 0) SetSecondary(d, CombinationPair(regs.bh()));
    SetPrimary(d, CombinationPair(regs.bl()));
    probeEga = probeCga = probeMono = false;
    // The display combination cannot tell an MDA from a Hercules card; the
    // monochrome probe decides.
    if (d.primaryAdapter == kAdapterMda) {
      SetPrimary(d, {});
      probeMono = true;
    } else if (d.secondaryAdapter == kAdapterMda) {
      SetSecondary(d, {});
      probeMono = true;
    }
  }

  if (probeEga) {
    platform::Registers ega;
    ega.set_ah(0x12);
    ega.set_bl(0x10);
    platform::VideoInterrupt(ega);
    if (ega.bl() != 0x10) {
      const uint8_t monitor = SwitchMonitor(ega.cl());
      StorePair(d, {kAdapterEga, monitor});
      // An EGA decodes either the monochrome or the colour ports, not both.
      if (monitor == kMonitorMonochrome) {
        probeMono = false;
      } else {
        probeCga = false;
      }
    }
  }

  if (probeCga && CrtcPresent(kColourCrtcIndex)) StorePair(d, {kAdapterCga, kMonitorCga});

  if (probeMono) ProbeMonochrome(d);

  const bool secondaryEmpty =
      d.secondaryAdapter == kAdapterNone && d.secondaryMonitor == kMonitorNone;
  const auto isMcgaOrVga = [](uint8_t a) { return a == kAdapterMcga || a == kAdapterVga; };
  if (!secondaryEmpty && !isMcgaOrVga(d.primaryAdapter) && !isMcgaOrVga(d.secondaryAdapter)) {
    const bool monochromeMode = (BiosVideoMode() & 0x07) == 0x07;
    const bool monochromePrimary = d.primaryMonitor == kMonitorMonochrome;
    if ((monochromeMode && !monochromePrimary) || (!monochromeMode && monochromePrimary)) {
      std::swap(d.primaryAdapter, d.secondaryAdapter);
      std::swap(d.primaryMonitor, d.secondaryMonitor);
    }
  }

  d.primaryAdapter = RenumberHercules(d.primaryAdapter);
  d.secondaryAdapter = RenumberHercules(d.secondaryAdapter);
}

void InitDisplay() {
  DetectedDisplays displays;
  DetectDisplays(displays);
  adapterCode = displays.primaryAdapter;
  cgaFlag = adapterCode == kAdapterCga;
  ReadGeometry();
  platform::SetTextMode(geometry.mode != 7 ? 3 : 2);
  // The BIOS may not take the mode asked for; go by what it reports.
  ReadGeometry();
  // After the mode set: setting a text mode resets the console's attribute.
  UpdateColourAttributes();
  platform::ClearScreen();
}

void ResetAdapterState() {
  adapterCode = kAdapterNone;
  cgaFlag = false;
}

}  // namespace kurvo
