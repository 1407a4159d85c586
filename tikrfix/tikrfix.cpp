#include "tikrfix/tikrfix.h"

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

bool SymbolMatches(const uint8_t* record) {
  return record[kSymbolLengthOffset] == kSymbolSize &&
         std::memcmp(record + kSymbolOffset, oldSymbol.data(), kSymbolSize) == 0;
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

bool ReadRecordAt(int64_t number, uint8_t* record) {
  portfolioFile.Seek(number);
  portfolioFile.Read(record);
  return platform::IoResult() == 0;
}

// After a failed write, puts the record's old bytes back where the write
// may have changed some of them (a full disk stops a write to a sparse file
// part-way), so that a record not counted is as it was. On a full disk the
// write back stops where the first write stopped: the bytes that one
// changed are back all the same. True when the record is as it was.
bool PutRecordBack(int64_t number, const uint8_t* before) {
  uint8_t onDisk[kRecordSize];
  // A record that cannot be read back is not written: it may no longer
  // stand in the file.
  if (!ReadRecordAt(number, onDisk)) return false;
  if (std::memcmp(onDisk, before, kRecordSize) == 0) return true;
  portfolioFile.Seek(number);
  portfolioFile.Write(before);
  if (platform::IoResult() == 0) return true;
  return ReadRecordAt(number, onDisk) && std::memcmp(onDisk, before, kRecordSize) == 0;
}

void ReportFailedWrite(int64_t number, int code, const uint8_t* before) {
  bool unchanged = PutRecordBack(number, before);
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

// The scan of ChangeSymbols, with the file's size at its start.
bool ChangeRecords(int64_t records) {
  bool written = false;
  BlockReader reader;
  StartReading(reader);
  int64_t number = 0;
  while (uint8_t* record = ReadNextRecord(reader, portfolioFile, &number)) {
    // A long scan that prints nothing still stops soon after a console
    // break, and lets a program that waits for the file go on soon.
    if (number % kBlockRecords == 0) {
      CheckConsoleBreak();
      if (!NoOtherWriter(number)) return written;
    }
    if (!SymbolMatches(record)) continue;
    if (!NoOtherWriter(number) || !SizeStays(records, number)) return written;
    uint8_t before[kRecordSize];
    std::memcpy(before, record, kRecordSize);
    StoreNewSymbol(record);
    portfolioFile.Seek(number);
    if (int code = platform::IoResult()) {
      ReportScanFailure(number, code);
      return written;
    }
    written = true;
    portfolioFile.Write(record);
    if (int code = platform::IoResult()) {
      ReportFailedWrite(number, code, before);
      return written;
    }
    WriteText(std::to_string(changeCount));
    WriteLineEnd();
    ++changeCount;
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
