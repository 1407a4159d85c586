/*
 * Picks the concrete card for a configured kind and gives every card its write-stamp table and a
 * full scan-out, which runs through the virtual methods that card overrides.
 */
#include "platform/display_card.h"

#include <cstdio>

#include "platform/cga.h"
#include "platform/ega_vga.h"
#include "platform/mcga.h"
#include "platform/monochrome_card.h"
#include "platform/render.h"

namespace platform {

DisplayCard::DisplayCard(const CardConfig& config)
    : config_(config), writtenAt_(static_cast<uint64_t*>(std::calloc(kBlocks, sizeof(uint64_t)))) {
  // The table is 512 stamps (64 KiB in 128-byte blocks), zeroed so that no block counts as
  // written; the Note methods index it unchecked.
  if (!writtenAt_) {
    std::fprintf(stderr, "platform: no memory for a display card\n");
    std::abort();
  }
}

void DisplayCard::ScanOut(IndexedPicture* picture) const {
  PictureFormat format;
  DescribePicture(&format);
  StartPicture(picture, format);
  // One band from row 0 covers the full height; its dots pointer is fetched only after
  // StartPicture has set the picture up.
  ScanOutRows(PictureBand{0, format.height, format.width, picture->dots.data()});
  ListTextCells(picture);
}

std::unique_ptr<DisplayCard> MakeDisplayCard(const CardConfig& config) {
  switch (config.kind) {
    case CardKind::kMda:
    case CardKind::kHgc:
    case CardKind::kHgcPlus:
    case CardKind::kInColor:
      return std::make_unique<MonochromeCard>(config);
    case CardKind::kCga:
      return std::make_unique<Cga>(config);
    case CardKind::kEga:
    case CardKind::kVga:
      return std::make_unique<EgaVga>(config);
    case CardKind::kMcga:
      return std::make_unique<Mcga>(config);
  }
  // Reached only by a kind with no case above, so the caller gets null.
  return nullptr;
}

}  // namespace platform
