// A display card (adapter) on the virtual PC's system bus: the memory it
// decodes, its ports, what its video BIOS does for a mode set, and the
// picture it shows.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/machine_config.h"

namespace platform {

struct IndexedPicture;
struct PictureBand;
struct PictureFormat;

// Status-port reads stand in for time (there is no CPU clock): every read
// moves the beam on by one step, so a program that polls for a retrace
// sees one after a bounded number of reads.
class BeamClock {
 public:
  explicit BeamClock(bool runs) : runs_(runs) {}
  void Advance() {
    if (runs_) ++reads_;
  }
  // Toggles on every read, as the horizontal-retrace/display-enable bit does
  // for a poller.
  bool horizontal() const { return runs_ ? (reads_ & 1) != 0 : false; }
  // Set for the last kRetraceReads reads of every kFrameReads. A stopped
  // beam is frozen inside the vertical retrace, so a wait for it ends.
  bool vertical() const {
    return runs_ ? reads_ % kFrameReads >= kFrameReads - kRetraceReads : true;
  }

  static constexpr uint64_t kFrameReads = 16;
  static constexpr uint64_t kRetraceReads = 4;

 private:
  bool runs_;
  uint64_t reads_ = 0;
};

class DisplayCard {
 public:
  explicit DisplayCard(const CardConfig& config);
  virtual ~DisplayCard() = default;
  DisplayCard(const DisplayCard&) = delete;
  DisplayCard& operator=(const DisplayCard&) = delete;

  const CardConfig& config() const { return config_; }
  CardKind kind() const { return config_.kind; }
  // Sits at the monochrome addresses (3B4h, B000h) rather than the colour ones.
  bool atMonochromeAddresses() const { return IsMonochromeCard(config_); }

  void AttachChangeCounter(uint64_t* counter) { changes_ = counter; }

  // Memory at linear addresses. Decodes() tells whether the card answers at
  // an address in its present configuration; the addresses a card decodes
  // form one unbroken range.
  virtual bool Decodes(uint32_t address) const = 0;
  // The processor's read; FFh at an address the card does not decode.
  virtual uint8_t Read(uint32_t address) = 0;
  // The processor's write; an address the card does not decode is left alone.
  virtual void Write(uint32_t address, uint8_t value) = 0;
  // The same as Write(address + i * step, value) for i from 0 to count - 1,
  // every one of them an address the card decodes: the BIOS's block fills,
  // which a card may do in one go.
  virtual void WriteSpan(uint32_t address, uint32_t count, uint32_t step, uint8_t value) {
    for (uint32_t i = 0; i < count; ++i) Write(address + i * step, value);
  }
  // What Read would return, without its side effects (EGA/VGA latches).
  virtual uint8_t Peek(uint32_t address) const = 0;

  virtual bool DecodesPort(uint16_t port) const = 0;
  virtual uint8_t In(uint16_t port) = 0;
  // A port the card does not decode is left alone.
  virtual void Out(uint16_t port, uint8_t value) = 0;

  // The card's video BIOS: the mode a set-mode request gives, or -1 when the
  // card cannot show the mode and the request is refused.
  virtual int ModeForRequest(int requested) const = 0;
  // Pixel rows per character in a mode, as the ROM keeps it at 0040:0085.
  virtual int CharacterHeight(int mode) const = 0;
  // Loads a mode's register defaults and, when asked, clears its memory.
  virtual void ProgramMode(int mode, bool clearMemory) = 0;
  // The CRT controller's index port in the mode in force (3B4h or 3D4h).
  virtual uint16_t CrtcPort() const = 0;

  // The picture the card shows: its size and palette, any band of its rows
  // (straight from video memory), and in a text mode the cells as shown.
  virtual void DescribePicture(PictureFormat* format) const = 0;
  virtual void ScanOutRows(const PictureBand& band) const = 0;
  virtual void ListTextCells(IndexedPicture* picture) const { (void)picture; }
  // Marks used[i] for each palette index i the picture's dots take, when
  // the card can tell that straight from video memory for less than a
  // scan-out of the rows; false when it cannot (then the rows tell).
  virtual bool ListUsedIndices(bool used[256]) const {
    (void)used;
    return false;
  }
  // Rows first to first + count - 1 of the picture as a PNG file's image
  // data holds them: each dot's palette index i as indexOf[i], at `depth`
  // bits a dot (1, 2 or 4), the first dot in the high bits, each row from
  // `stride` bytes after the one before, the first at to[0]; false when the
  // card cannot make rows so for less than a scan-out of them (then the
  // scanned rows are packed). indexOf must hold an index below 2^depth for
  // every index the rows take.
  virtual bool PackRows(int first, int count, int depth, const uint8_t indexOf[256], uint8_t* to,
                        std::size_t stride) const {
    (void)first;
    (void)count;
    (void)depth;
    (void)indexOf;
    (void)to;
    (void)stride;
    return false;
  }
  // All three into one picture.
  void ScanOut(IndexedPicture* picture) const;
  // Sets rows[y] for each row y of the picture (of DescribePicture's
  // height) that may show something else than it did when the change
  // counter stood at `since`, and leaves the others alone; false when the
  // card cannot tell which (then any row may, and the picture's size and
  // palette may be new too). A card tells only of what video memory
  // writes changed, in the layouts it maps back to rows.
  virtual bool ListChangedRows(uint64_t since, uint8_t* rows) const {
    (void)since;
    (void)rows;
    return false;
  }

  // The four 64 KiB EGA/VGA planes; null on other cards.
  virtual const uint8_t* Plane(int index) const {
    (void)index;
    return nullptr;
  }

 protected:
  // Something that may change the whole picture: a register, the palette,
  // a mode set.
  void NoteChange() {
    if (changes_ == nullptr) return;
    wholeChange_ = ++*changes_;
  }
  // What video memory positions [from, to) hold changed (positions run from
  // 0 to 64 KiB in every card's own numbering), and nothing else.
  void NoteWritten(uint32_t from, uint32_t to) {
    if (changes_ == nullptr) return;
    const uint64_t change = ++*changes_;
    for (uint32_t block = from >> kBlockShift; block <= (to - 1) >> kBlockShift; ++block) {
      writtenAt_[block] = change;
    }
  }
  void NoteWrittenAt(uint32_t position) {
    if (changes_ == nullptr) return;
    writtenAt_[position >> kBlockShift] = ++*changes_;
  }
  // Calls visit(from, to) for each block of positions [from, to) written
  // after the counter stood at `since`; false (and no calls) when anything
  // else changed after it.
  template <typename Visit>
  bool VisitWrittenSince(uint64_t since, Visit visit) const {
    if (changes_ == nullptr || wholeChange_ > since) return false;
    for (uint32_t block = 0; block < kBlocks; ++block) {
      if (writtenAt_[block] > since) visit(block << kBlockShift, (block + 1) << kBlockShift);
    }
    return true;
  }

 private:
  static constexpr int kBlockShift = 7;
  static constexpr uint32_t kBlocks = 0x10000 >> kBlockShift;

  CardConfig config_;
  uint64_t* changes_ = nullptr;
  // The counter's value at the last NoteChange, and at the last write to
  // each block of positions. calloc'ed: a run that never writes a block
  // never touches its page.
  uint64_t wholeChange_ = 0;
  struct FreeMemory {
    void operator()(uint64_t* memory) const { std::free(memory); }
  };
  std::unique_ptr<uint64_t[], FreeMemory> writtenAt_;
};

// The card a card configuration describes.
std::unique_ptr<DisplayCard> MakeDisplayCard(const CardConfig& config);

}  // namespace platform
