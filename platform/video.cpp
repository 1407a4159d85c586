/*
 * Models the PC's first megabyte of address space and its display cards, routing memory and port
 * accesses between them. Addresses below A0000h and from F0000h read from RAM, A0000h to BFFFFh
 * belongs to the cards, and the gap between reads FFh. Memory writes and port output go to every
 * card that decodes them, while a read takes its answer from one. The equipment word in RAM picks
 * the active card, and Write and the cards share one change counter.
 */
#include "platform/video.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/adapter.h"
#include "platform/bios_data.h"
#include "platform/cga.h"
#include "platform/ega_vga.h"
#include "platform/mcga.h"
#include "platform/monochrome_card.h"
#include "platform/render.h"
#include "platform/scanout.h"

namespace platform {

namespace {

constexpr uint32_t kMemorySize = 0x100000;
constexpr uint32_t kVideoStart = 0xA0000;
constexpr uint32_t kVideoEnd = 0xC0000;
constexpr uint32_t kRomStart = 0xF0000;
constexpr uint32_t kEquipmentAddress = 0x400 + bda::kEquipment;

// Ranks the cards for biosCard. A kind of rank 0 never displaces the card already chosen.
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

std::unique_ptr<Adapter> MakeAdapter(const CardConfig& config) {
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
  return nullptr;
}

Video::Video(const MachineConfig& config)
    : ram_(static_cast<uint8_t*>(std::calloc(kMemorySize, 1))) {
  for (const CardConfig& card : config.cards) {
    cards_.push_back(MakeAdapter(card));
    // The cards are given the address of changes_, so this object must stay where it is while they
    // use it.
    cards_.back()->AttachChangeCounter(&changes_);
  }
  if (cards_.size() == 1) onlyCard_ = cards_[0].get();
  // Zeros for a machine without planes (a constant would be 64 KiB more of
  // the program file that the start-up check reads).
  if (Plane(0) == nullptr) noPlane_.reset(static_cast<uint8_t*>(std::calloc(0x10000, 1)));
  if (!ram_ || Plane(0) == nullptr) {
    std::fprintf(stderr, "platform: no memory for the virtual PC\n");
    std::abort();
  }
}

Video::~Video() = default;

const Adapter* Video::activeCard() const {
  if (cards_.empty()) return nullptr;
  if (cards_.size() == 1) return cards_[0].get();
  // Bits 4 and 5 both set mean a monochrome display: 30h gives 3, 20h gives 2. If no card sits at
  // the matching addresses, the first one is used.
  const bool monochrome = ((ram_[kEquipmentAddress] >> 4) & 3) == 3;
  for (const auto& card : cards_) {
    if (card->atMonochromeAddresses() == monochrome) return card.get();
  }
  return cards_[0].get();
}

Adapter* Video::activeCard() {
  return const_cast<Adapter*>(static_cast<const Video*>(this)->activeCard());
}

const Adapter* Video::inactiveCard() const {
  const Adapter* active = activeCard();
  for (const auto& card : cards_) {
    if (card.get() != active) return card.get();
  }
  return nullptr;
}

Adapter* Video::inactiveCard() {
  return const_cast<Adapter*>(static_cast<const Video*>(this)->inactiveCard());
}

const Adapter* Video::biosCard() const {
  // Starting from the active card and replacing it only on a higher rank keeps it on a tie. With a
  // CGA active and a VGA beside it, the VGA is returned.
  const Adapter* best = activeCard();
  for (const auto& card : cards_) {
    if (best == nullptr || BiosRank(card->kind()) > BiosRank(best->kind())) best = card.get();
  }
  return best;
}

Adapter* Video::CardDecoding(uint32_t address) const {
  // The active card is asked first, so where two cards decode one address, the read comes from its
  // memory.
  const Adapter* active = activeCard();
  if (active != nullptr && active->Decodes(address)) return const_cast<Adapter*>(active);
  for (const auto& card : cards_) {
    if (card->Decodes(address)) return card.get();
  }
  return nullptr;
}

uint8_t Video::Read(uint32_t address) {
  // Addresses wrap at 1 MiB, so 100000h means address 0.
  address &= kMemorySize - 1;
  if (address < kVideoStart || address >= kRomStart) return ram_[address];
  if (address >= kVideoEnd) return 0xFF;
  if (onlyCard_ != nullptr) return onlyCard_->Read(address);  // FFh where it decodes nothing
  return ReadFromCardInUse(address);
}

uint8_t Video::ReadFromCardInUse(uint32_t address) {
  Adapter* card = CardDecoding(address);
  return card != nullptr ? card->Read(address) : 0xFF;
}

// Splits the address space as Read does but asks the card's const Peek, because a real read can
// change a card: on an EGA it loads the latches.
uint8_t Video::Peek(uint32_t address) const {
  address &= kMemorySize - 1;
  if (address < kVideoStart || address >= kRomStart) return ram_[address];
  if (address >= kVideoEnd) return 0xFF;
  const Adapter* card = CardDecoding(address);
  return card != nullptr ? card->Peek(address) : 0xFF;
}

void Video::Write(uint32_t address, uint8_t value) {
  address &= kMemorySize - 1;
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

void Video::WriteToEveryCard(uint32_t address, uint8_t value) {
  for (const auto& card : cards_) card->Write(address, value);
}

void Video::WriteSpan(uint32_t address, uint32_t count, uint32_t step, uint8_t value) {
  if (count == 0) return;
  // Computed in 64 bits, so a long span cannot wrap round and pass for one that ends inside video
  // memory.
  const uint64_t last = address + uint64_t{count - 1} * step;
  // A span that leaves video memory goes through Write byte by byte, which deals with address
  // wrapping, RAM and the equipment word.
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
    // The card may decode only part of the span, or none of it, so each address is tested.
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t at = address + i * step;
      if (card->Decodes(at)) card->Write(at, value);
    }
  }
}

uint8_t Video::In(uint16_t port) {
  if (onlyCard_ != nullptr) return onlyCard_->DecodesPort(port) ? onlyCard_->In(port) : 0xFF;
  // Cards are asked in list order here, not active card first as for memory reads.
  for (const auto& card : cards_) {
    if (card->DecodesPort(port)) return card->In(port);
  }
  return 0xFF;
}

void Video::Out(uint16_t port, uint8_t value) {
  // A write goes to every card decoding the port; a card leaves alone a port
  // it does not decode.
  if (onlyCard_ != nullptr) {
    onlyCard_->Out(port, value);
    return;
  }
  OutToEveryCard(port, value);
}

void Video::OutToEveryCard(uint16_t port, uint8_t value) {
  for (const auto& card : cards_) card->Out(port, value);
}

const uint8_t* Video::Plane(int index) const {
  for (const auto& card : cards_) {
    // The index wraps at four, so 5 means plane 1. A card that answers null is passed over, and if
    // all do, the zero-filled block stands in.
    if (const uint8_t* plane = card->Plane(index & 3)) return plane;
  }
  return noPlane_.get();
}

void Video::ScanOut(IndexedPicture* picture) const {
  const Adapter* card = activeCard();
  if (card == nullptr) {
    // A machine with no cards still gives a picture, 640 by 400, instead of leaving the caller's
    // as it was.
    StartPicture(picture, 640, 400, 1);
    SetColour(picture, 0, Rgb{});
    return;
  }
  card->ScanOut(picture);
}

}  // namespace platform
