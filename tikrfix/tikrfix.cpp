#include "tikrfix/tikrfix.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/exit.h"
#include "tikrfix/block_reader.h"
#include "tikrfix/terminal_console.h"

#ifndef TIKRFIX_VERSION
#define TIKRFIX_VERSION "1.0"
#endif

namespace tikrfix {

std::string fileName;
std::string oldSymbol;
std::string newSymbol;
platform::TypedFile portfolioFile(kRecordSize);
int64_t changeCount = 1;

namespace {

const char* const kHelpLines[] = {
    "This utility program \"TIKRFIX.EXE\" changes symbols in porfolios.",
    "This is useful to modify moneymarket fund symbols to incorporate",
    "the currency symbol (e.g. \"$\") to speed up valuations as discussed",
    "in the manual.  TIKRFIX is also useful if a security changes symbol",
    "as a result of a merger, name change, etc.",
    "BEFORE USING TIKRFIX, MAKE A BACKUP COPY OF THE TARGET PORTFOLIOs.",
    "AFTER USE CHECK YOUR PORTFOLIOs TO BE SURE EVERYTHING IS OKAY.",
    "To Exit: Enter \"BLANK\" entrys until prompted for \"Another?\".",
};

const char kNoticeLine[] =
    "tikrfix " TIKRFIX_VERSION " - part of the kurvo suite, MIT licence; see tikrfix(1)";

void ShowHelp() {
  ClearScreen();
  for (const char* line : kHelpLines) {
    WriteText(line);
    WriteLineEnd();
  }
  WriteText("\n");
  WriteText(kNoticeLine);
  WriteLineEnd();
}

void WriteMessage(const std::string& message) {
  WriteText(message);
  WriteLineEnd();
}

// The answers of one pass: the file name and the two symbols as typed.
// An answer longer than its field is refused as a whole rather than cut,
// since a cut name may name another file and a cut symbol another security.
bool AskNames() {
  WriteText("\r\nPortfolio File : ");
  std::string typedName = ReadLine();
  WriteText("Old Symbol: ");
  std::string typedOld = ReadLine();
  WriteText("New Symbol: ");
  std::string typedNew = ReadLine();

  std::string refusal;
  if (typedName.size() > static_cast<std::size_t>(kFileNameSize)) {
    refusal = "File name too long: at most 20 characters.";
  } else if (typedOld.size() > static_cast<std::size_t>(kSymbolSize)) {
    refusal = "Old Symbol too long: at most 6 characters.";
  } else if (typedNew.size() > static_cast<std::size_t>(kSymbolSize)) {
    refusal = "New Symbol too long: at most 6 characters.";
  }
  if (!refusal.empty()) {
    WriteMessage(refusal);
    return false;
  }
  fileName = typedName;
  oldSymbol = PrepareSymbol(typedOld);
  newSymbol = PrepareSymbol(typedNew);
  return true;
}

// The symbol field (length byte and six characters) and the byte after it
// as one little-endian word, and the mask that keeps the field's seven
// bytes: a record matches when its masked word is the old symbol's key.
constexpr uint64_t kSymbolFieldMask = 0x00FFFFFFFFFFFFFFull;
static_assert(kSymbolOffset == kSymbolLengthOffset + 1 && kSymbolSize == 6 &&
              kSymbolLengthOffset + 8 <= kRecordSize);

uint64_t FieldWord(const uint8_t* field) {
  uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, field, sizeof word);
  } else {
    for (int k = 7; k >= 0; --k) word = (word << 8) | field[k];
  }
  return word;
}

// The word of a field that holds the old symbol (length 6 and its
// characters).
uint64_t OldSymbolKey() {
  uint8_t field[8] = {static_cast<uint8_t>(kSymbolSize)};
  std::memcpy(field + 1, oldSymbol.data(), kSymbolSize);
  return FieldWord(field) & kSymbolFieldMask;
}

void StoreNewSymbol(uint8_t* record) {
  record[kSymbolLengthOffset] = kSymbolSize;
  std::memcpy(record + kSymbolOffset, newSymbol.data(), kSymbolSize);
}

void ReportScanProblem(int64_t record, const std::string& problem) {
  WriteMessage(fileName + ": record " + std::to_string(record) + ": " + problem);
}

void ReportScanFailure(int64_t record, int code) {
  ReportScanProblem(record, platform::RunTimeErrorName(code));
}

// Whether the file still holds the records it held when the scan began.
// Records are written only then: a record written past the end of a file
// that was cut short meanwhile would grow it again, with zeros up to the
// record. A change of size is reported with the record the scan stopped at.
//
// Without the lease (see ChangeSymbols) a cut that comes between this test
// and the write still lets one record through; the test at the next
// record, or at the end of the scan, reports it.
bool SizeStays(int64_t records, int64_t at) {
  int64_t now = portfolioFile.Size();
  if (int code = platform::IoResult()) {
    ReportScanFailure(at, code);
    return false;
  }
  if (now == records) return true;
  ReportScanProblem(at, "File changed size during the scan: " + std::to_string(records) +
                            " records before, " + std::to_string(now) + " now");
  return false;
}

// Whether no other program waits to write to the file or to cut it. One
// that only reads is let go on at once; one that writes stops the scan,
// and goes on once the scan has let go of the file.
bool NoOtherWriter(int64_t at) {
  switch (portfolioFile.PendingLeaseBreak()) {
    case platform::TypedFile::LeaseBreak::kNone:
      return true;
    case platform::TypedFile::LeaseBreak::kReader:
      portfolioFile.ReleaseLease();
      return true;
    case platform::TypedFile::LeaseBreak::kWriter:
      break;
  }
  ReportScanProblem(at, "File opened for writing by another program during the scan");
  return false;
}

// What a change writes of a record: its symbol field, the length byte and
// the six characters. The other bytes are not tikrfix's: another program
// may be changing them (one that had the file open when the scan began,
// so that no lease kept it off), and a copy read before its change would
// undo it.
constexpr int kFieldOffset = kSymbolLengthOffset;
constexpr int kFieldSize = 1 + kSymbolSize;

// After a failed write, puts the field's old bytes back where the write
// may have changed some of them (a full disk stops a write to a sparse file
// part-way), so that a record not counted is as it was. On a full disk the
// write back stops where the first write stopped: the bytes that one
// changed are back all the same. True when the field is as it was.
bool PutFieldBack(int64_t number, const uint8_t* before) {
  uint8_t onDisk[kFieldSize];
  // A field that cannot be read back is not written: the record may no
  // longer stand in the file.
  portfolioFile.ReadSpan(number, kFieldOffset, onDisk, kFieldSize);
  if (platform::IoResult() != 0) return false;
  if (std::memcmp(onDisk, before, kFieldSize) == 0) return true;
  portfolioFile.WriteSpan(number, kFieldOffset, before, kFieldSize);
  if (platform::IoResult() == 0) return true;
  portfolioFile.ReadSpan(number, kFieldOffset, onDisk, kFieldSize);
  return platform::IoResult() == 0 && std::memcmp(onDisk, before, kFieldSize) == 0;
}

void ReportFailedWrite(int64_t number, int code, const uint8_t* before) {
  bool unchanged = PutFieldBack(number, before);
  ReportScanProblem(number, platform::RunTimeErrorName(code) +
                                (unchanged ? "; the record is unchanged"
                                           : "; the record may hold part of the new symbol"));
}

// One pass of the main loop for the names just read.
void ChangeFile() {
  changeCount = 1;
  if (fileName.empty()) return;
  portfolioFile.Assign(fileName);
  portfolioFile.OpenExisting();
  if (platform::IoResult() != 0) {
    WriteMessage(fileName + " not found.");
    return;
  }
  bool written = false;
  if (!oldSymbol.empty() && !newSymbol.empty()) written = ChangeSymbols();
  // The changes are on the disk before the file is let go, so that a run
  // ended by the end of its input or by a crash afterwards keeps them. A
  // file nothing was written to has no changes to lose.
  if (written) {
    portfolioFile.Flush();
    int code = platform::IoResult();
    if (code != 0) {
      WriteMessage(fileName + ": changes may not be on disk: " + platform::RunTimeErrorName(code));
    }
  }
  portfolioFile.Close();
  platform::IoResult();
}

// True when the user wants another file.
bool AskAnother() {
  WriteText("\r\n");
  WriteText("Another (y/n)? : ");
  uint8_t key = ReadKey();
  return key != 'n' && key != 'N';
}

// The counts of `changed` records, each on its line, in one piece of
// output.
void ShowCounts(int64_t changed) {
  std::string counts;
  for (int64_t i = 0; i < changed; ++i) {
    counts += std::to_string(changeCount++);
    counts += "\r\n";
  }
  WriteText(counts);
}

// The old fields of the records of a run, for a write that fails.
uint8_t oldFields[kBlockRecords][kFieldSize];

// Changes the run of `count` matching records that follow each other from
// `record` (record number `number`) in one write, from the field of the
// first to the field of the last, and shows the count of each record that
// the write reached. False when the scan has to stop.
bool ChangeRun(int64_t number, uint8_t* record, int64_t count, bool* written) {
  for (int64_t i = 0; i < count; ++i) {
    uint8_t* changed = record + i * kRecordSize;
    std::memcpy(oldFields[i], changed + kFieldOffset, kFieldSize);
    StoreNewSymbol(changed);
  }
  const std::size_t size = static_cast<std::size_t>(count - 1) * kRecordSize + kFieldSize;
  *written = true;
  const int64_t reached =
      portfolioFile.WriteSpan(number, kFieldOffset, record + kFieldOffset, size);
  const int code = platform::IoResult();
  // A record is changed once its whole field is on the file.
  const int64_t whole = reached < kFieldSize ? 0 : (reached - kFieldSize) / kRecordSize + 1;
  ShowCounts(std::min(whole, count));
  if (code == 0) return true;
  ReportFailedWrite(number + whole, code, oldFields[whole]);
  return false;
}

// A scan that rewrites records hands the pages it changed to the system's
// write-back every 16 blocks (4.5 MiB), so that they go to the disk while
// the scan reads on and the flush at the end has little left to wait for.
// On a 256 MiB file with one record in a thousand rewritten, this took
// about 89 to 56 ms; every block, or every 64, paid less.
constexpr int64_t kWriteBackRecords = 16 * kBlockRecords;

bool Matches(const uint8_t* record, uint64_t key) {
  return (FieldWord(record + kSymbolLengthOffset) & kSymbolFieldMask) == key;
}

// The scan of ChangeSymbols, with the file's size at its start. While the
// lease is held no other program opens the file, so its size and who
// waits for it are looked at once a block, and each run of matching
// records that follow each other is written in one piece. Without the
// lease, each record's field is written on its own, each after a look at
// the size.
bool ChangeRecords(int64_t records) {
  bool written = false;
  int64_t writtenBack = 0;  // records before this one have been handed to write-back
  const uint64_t key = OldSymbolKey();
  BlockReader reader;
  StartReading(reader);
  int64_t first = 0;
  int64_t count = 0;
  while (uint8_t* block = ReadNextBlock(reader, portfolioFile, &first, &count)) {
    // A long scan that prints nothing still stops soon after a console
    // break, and lets a program that waits for the file go on soon.
    CheckConsoleBreak();
    if (!NoOtherWriter(first)) return written;
    const bool leased = portfolioFile.Leased();
    bool sizeLooked = false;  // in this block, with the lease
    // The symbol fields compared in place, a word each.
    uint8_t* const end = block + count * kRecordSize;
    for (uint8_t* record = block; record != end; record += kRecordSize) {
      if (!Matches(record, key)) continue;
      const int64_t number = first + (record - block) / kRecordSize;
      if ((!leased || !sizeLooked) && !SizeStays(records, number)) return written;
      sizeLooked = true;
      int64_t run = 1;
      while (leased && record + run * kRecordSize != end &&
             Matches(record + run * kRecordSize, key)) {
        ++run;
      }
      if (!ChangeRun(number, record, run, &written)) return written;
      record += (run - 1) * kRecordSize;
      // Between two changes, once the count of every record changed is
      // out.
      CheckConsoleBreak();
    }
    const int64_t scanned = first + count;
    if (written && scanned - writtenBack >= kWriteBackRecords) {
      portfolioFile.StartWriteBack(writtenBack, scanned);
      writtenBack = scanned;
    }
  }
  if (reader.failCode != 0) {
    ReportScanFailure(reader.failRecord, reader.failCode);
  } else {
    SizeStays(records, reader.nextBlock);
  }
  return written;
}

}  // namespace

std::string PrepareSymbol(const std::string& typed) {
  std::string symbol = typed;
  if (!symbol.empty() && symbol.size() < static_cast<std::size_t>(kSymbolSize)) {
    symbol.resize(kSymbolSize, ' ');
  }
  for (char& c : symbol) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return symbol;
}

bool ChangeSymbols() {
  const int64_t records = portfolioFile.Size();
  if (int code = platform::IoResult()) {
    ReportScanFailure(0, code);
    return false;
  }
  // While the scan runs, another program that opens the file waits for it
  // (the lease), so that no record is written to a file that program has
  // cut short or is writing itself.
  portfolioFile.TakeLease();
  bool written = ChangeRecords(records);
  portfolioFile.ReleaseLease();
  return written;
}

void RunTikrfix() {
  StartConsole();
  ShowHelp();
  do {
    if (AskNames()) ChangeFile();
  } while (AskAnother());
}

void ResetTikrfix() {
  fileName.clear();
  oldSymbol.clear();
  newSymbol.clear();
  portfolioFile.Assign("");
  changeCount = 1;
  ResetConsole();
}

}  // namespace tikrfix
