#include "platform/system_bus.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/bios_data.h"
#include "platform/display_card.h"
#include "platform/ega_vga.h"
#include "platform/memory.h"
#include "platform/render.h"
#include "platform/scanout.h"

namespace platform {

namespace {

constexpr uint32_t kRomStart = 0xF0000;
constexpr uint32_t kEquipmentAddress = LinearAddress(kBiosDataSegment, bda::kEquipment);

// Only the order of the ranks matters. biosCard compares them strictly, so a kind of rank 0 never
// displaces the card in use.
int BiosRank(CardKind kind) {
  switch (kind) {
    case CardKind::kVga:
      return 3;
    case CardKind::kMcga:
      return 2;
    case CardKind::kEga:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

SystemBus::SystemBus(const MachineConfig& config)
    : ram_(static_cast<uint8_t*>(std::calloc(kMemorySize, 1))) {
  for (const CardConfig& card : config.cards) {
    cards_.push_back(MakeDisplayCard(card));
    cards_.back()->AttachChangeCounter(&changes_);
  }
  if (cards_.size() == 1) onlyCard_ = cards_[0].get();
  if (onlyCard_ != nullptr &&
      (onlyCard_->kind() == CardKind::kEga || onlyCard_->kind() == CardKind::kVga)) {
    onlyEgaVga_ = static_cast<EgaVga*>(onlyCard_);
  }
  // Zeros for a machine without planes (a constant would be 64 KiB more of
  // the program file that the start-up check reads).
  if (Plane(0) == nullptr) noPlane_.reset(static_cast<uint8_t*>(std::calloc(0x10000, 1)));
  if (!ram_ || Plane(0) == nullptr) {
    std::fprintf(stderr, "platform: no memory for the virtual PC\n");
    std::abort();
  }
}

SystemBus::~SystemBus() = default;

const DisplayCard* SystemBus::activeCard() const {
  if (cards_.empty()) return nullptr;
  if (cards_.size() == 1) return cards_[0].get();
  // An equipment byte of 30h gives 3 here, monochrome; 20h gives 2 and counts as colour, as do 0
  // and 1.
  const bool monochrome = ((ram_[kEquipmentAddress] >> 4) & 3) == 3;
  for (const auto& card : cards_) {
    if (card->atMonochromeAddresses() == monochrome) return card.get();
  }
  return cards_[0].get();
}

DisplayCard* SystemBus::activeCard() {
  return const_cast<DisplayCard*>(static_cast<const SystemBus*>(this)->activeCard());
}

const DisplayCard* SystemBus::inactiveCard() const {
  const DisplayCard* active = activeCard();
  for (const auto& card : cards_) {
    if (card.get() != active) return card.get();
  }
  return nullptr;
}

DisplayCard* SystemBus::inactiveCard() {
  return const_cast<DisplayCard*>(static_cast<const SystemBus*>(this)->inactiveCard());
}

const DisplayCard* SystemBus::biosCard() const {
  // Starting from the card in use settles ties: another card takes over only with a higher rank.
  const DisplayCard* best = activeCard();
  for (const auto& card : cards_) {
    if (best == nullptr || BiosRank(card->kind()) > BiosRank(best->kind())) best = card.get();
  }
  return best;
}

// Where two cards decode one address, the card in use answers; the other is asked only for
// addresses the first leaves alone.
DisplayCard* SystemBus::CardDecoding(uint32_t address) const {
  const DisplayCard* active = activeCard();
  if (active != nullptr && active->Decodes(address)) return const_cast<DisplayCard*>(active);
  for (const auto& card : cards_) {
    if (card->Decodes(address)) return card.get();
  }
  return nullptr;
}

uint8_t SystemBus::ReadElsewhere(uint32_t address) {
  if (address < kVideoStart || address >= kRomStart) return ram_[address];
  if (address >= kVideoEnd) return 0xFF;
  if (onlyCard_ != nullptr) return onlyCard_->Read(address);  // FFh where it decodes nothing
  return ReadFromCardInUse(address);
}

uint8_t SystemBus::ReadFromCardInUse(uint32_t address) {
  DisplayCard* card = CardDecoding(address);
  return card != nullptr ? card->Read(address) : 0xFF;
}

uint8_t SystemBus::Peek(uint32_t address) const {
  address &= kMemorySize - 1;
  if (address < kVideoStart || address >= kRomStart) return ram_[address];
  if (address >= kVideoEnd) return 0xFF;
  const DisplayCard* card = CardDecoding(address);
  return card != nullptr ? card->Peek(address) : 0xFF;
}

void SystemBus::WriteElsewhere(uint32_t address, uint8_t value) {
  if (address < kVideoStart) {
    // The equipment word picks the display in use.
    if ((address & ~1u) == kEquipmentAddress && ram_[address] != value) ++changes_;
    ram_[address] = value;
    return;
  }
  if (address >= kVideoEnd) return;  // option-ROM space and the system ROM
  // Two cards decoding one address both take the write; a card leaves
  // alone an address it does not decode.
  if (onlyCard_ != nullptr) {
    onlyCard_->Write(address, value);
    return;
  }
  WriteToEveryCard(address, value);
}

void SystemBus::WriteToEveryCard(uint32_t address, uint8_t value) {
  for (const auto& card : cards_) card->Write(address, value);
}

void SystemBus::WriteSpan(uint32_t address, uint32_t count, uint32_t step, uint8_t value) {
  if (count == 0) return;
  // The sum is taken in 64 bits so that a long span cannot wrap and seem to end inside the window.
  // From A0002h, 1000 writes 4 apart end at A0002h + 3996 = A0F9Eh.
  const uint64_t last = address + uint64_t{count - 1} * step;
  // A span not wholly in the video window goes through Write, which sorts RAM, window and ROM and
  // wraps each address.
  if (address < kVideoStart || last >= kVideoEnd) {
    for (uint32_t i = 0; i < count; ++i) Write(address + i * step, value);
    return;
  }
  // The cards hold separate memories, so taking the writes a card at a time
  // leaves what taking them an address at a time would. A card decodes one
  // range: decoding both ends, it decodes the whole span.
  for (const auto& card : cards_) {
    if (card->Decodes(address) && card->Decodes(static_cast<uint32_t>(last))) {
      card->WriteSpan(address, count, step, value);
      continue;
    }
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t at = address + i * step;
      if (card->Decodes(at)) card->Write(at, value);
    }
  }
}

uint8_t SystemBus::In(uint16_t port) {
  if (onlyCard_ != nullptr) return onlyCard_->DecodesPort(port) ? onlyCard_->In(port) : 0xFF;
  // The first card in fitted order that decodes the port answers, whichever display is in use.
  for (const auto& card : cards_) {
    if (card->DecodesPort(port)) return card->In(port);
  }
  return 0xFF;
}

void SystemBus::OutElsewhere(uint16_t port, uint8_t value) {
  // A write goes to every card decoding the port; a card leaves alone a port
  // it does not decode.
  if (onlyCard_ != nullptr) {
    onlyCard_->Out(port, value);
    return;
  }
  OutToEveryCard(port, value);
}

void SystemBus::OutToEveryCard(uint16_t port, uint8_t value) {
  for (const auto& card : cards_) card->Out(port, value);
}

// The index wraps at four, so 5 gives plane 1. The constructor counts on a null result while
// noPlane_ is still empty.
const uint8_t* SystemBus::Plane(int index) const {
  for (const auto& card : cards_) {
    if (const uint8_t* plane = card->Plane(index & 3)) return plane;
  }
  return noPlane_.get();
}

void SystemBus::DescribePicture(PictureFormat* format) const {
  if (const DisplayCard* card = activeCard()) {
    card->DescribePicture(format);
    return;
  }
  StartFormat(format, 640, 400, 1);
  SetColour(format, 0, Rgb{});
}

void SystemBus::ScanOutRows(const PictureBand& band) const {
  if (const DisplayCard* card = activeCard()) {
    card->ScanOutRows(band);
    return;
  }
  // Colour 0 is the one DescribePicture sets for a machine without a card.
  FillBand(band, 0);
}

bool SystemBus::ListUsedIndices(bool used[256]) const {
  const DisplayCard* card = activeCard();
  return card != nullptr && card->ListUsedIndices(used);
}

bool SystemBus::PackRows(int first, int count, int depth, const uint8_t indexOf[256], uint8_t* to,
                         std::size_t stride) const {
  const DisplayCard* card = activeCard();
  return card != nullptr && card->PackRows(first, count, depth, indexOf, to, stride);
}

bool SystemBus::ListChangedRows(uint64_t since, uint8_t* rows) const {
  // With two cards a write may go to either, and the equipment word may
  // have changed which one is shown.
  return onlyCard_ != nullptr && onlyCard_->ListChangedRows(since, rows);
}

void SystemBus::ScanOut(IndexedPicture* picture) const {
  if (const DisplayCard* card = activeCard()) {
    card->ScanOut(picture);
    return;
  }
  PictureFormat format;
  DescribePicture(&format);
  StartPicture(picture, format);
}

}  // namespace platform
