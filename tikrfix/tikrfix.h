// tikrfix: replaces one security symbol by another in every record of a
// portfolio file, in place, printing a running count of the changes.
//
// A portfolio file is a headerless sequence of 70-byte records; record n
// starts at byte 70 * n. Byte 6 of a record is the length of its symbol and
// bytes 7 to 12 hold the symbol, upper case, padded with blanks.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos.h"

namespace tikrfix {

constexpr int kRecordSize = 70;
constexpr int kSymbolLengthOffset = 6;
constexpr int kSymbolOffset = 7;
constexpr int kSymbolSize = 6;
constexpr int kFileNameSize = 20;

// Program-wide state of one pass of the main loop.
extern std::string fileName;   // as typed
extern std::string oldSymbol;  // padded and upper-cased, or empty
extern std::string newSymbol;  // padded and upper-cased, or empty
extern platform::TypedFile portfolioFile;
extern int64_t changeCount;  // the number printed for the next change

// The whole program: help text, then one pass per portfolio file until the
// user answers N. Ends through the console at the end of input.
void RunTikrfix();

// Rewrites every record of the open portfolio file whose symbol is the old
// symbol with the new one, printing changeCount for each change after its
// write succeeded. A failed read, reposition or write is reported with the
// record's number and stops the scan; a record whose write failed gets its
// old bytes back. The file is leased for the scan, so that another program
// that opens it for writing or cuts it waits, and the scan stops with a
// message; without a lease the scan stops, with a message, when the file
// changes size. Returns whether anything was written to the file.
bool ChangeSymbols();

// Fills a non-empty symbol up with blanks to six characters and upper-cases
// the letters a to z; an empty symbol stays empty.
std::string PrepareSymbol(const std::string& typed);

void ResetTikrfix();

}  // namespace tikrfix
