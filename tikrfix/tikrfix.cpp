#include "tikrfix/tikrfix.h"

#include <cstring>

#include "platform/exit.h"
#include "tikrfix/block_reader.h"
#include "tikrfix/console.h"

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
    "tikrfix " TIKRFIX_VERSION " - part of the kurvo suite; see docs/tikrfix.md";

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

void ReportScanFailure(int64_t record, int code) {
  WriteMessage(fileName + ": record " + std::to_string(record) + ": " +
               platform::RunTimeErrorName(code));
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
  if (!oldSymbol.empty() && !newSymbol.empty()) ChangeSymbols();
  // The changes are on the disk before the file is let go, so that a run
  // ended by the end of its input or by a crash afterwards keeps them.
  portfolioFile.Flush();
  int code = platform::IoResult();
  if (code != 0) {
    WriteMessage(fileName + ": changes may not be on disk: " + platform::RunTimeErrorName(code));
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

void ChangeSymbols() {
  BlockReader reader;
  StartReading(reader);
  int64_t number = 0;
  while (uint8_t* record = ReadNextRecord(reader, portfolioFile, &number)) {
    if (!SymbolMatches(record)) continue;
    StoreNewSymbol(record);
    portfolioFile.Seek(number);
    int code = platform::IoResult();
    if (code == 0) {
      portfolioFile.Write(record);
      code = platform::IoResult();
    }
    if (code != 0) {
      ReportScanFailure(number, code);
      return;
    }
    WriteText(std::to_string(changeCount));
    WriteLineEnd();
    ++changeCount;
  }
  if (reader.failCode != 0) ReportScanFailure(reader.failRecord, reader.failCode);
}

void RunTikrfix() {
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
