// Reads a file of portfolio records in large blocks, so that a scan makes
// one read for thousands of records.
#pragma once

#include <cstdint>

#include "platform/dos.h"

namespace tikrfix {

// Records per block read: 4096 records of 70 bytes, 280 KiB.
constexpr int64_t kBlockRecords = 4096;

struct BlockReader {
  int64_t nextBlock = 0;   // number of the first record of the next block
  bool ended = false;      // the last block has been read
  int failCode = 0;        // the I/O status of a failed read or reposition
  int64_t failRecord = 0;  // the number of the record it failed at
};

// Starts reading the file from its first record.
void StartReading(BlockReader& reader);
// The next block of whole records, which may be changed in place: its first
// record's number in *first and its whole records in *count; null at the
// end of the file (a trailing fragment is not a record) or when a read
// failed (failCode is then set, and the records read before the failure
// came in the block before). The file's position is free to move between
// calls.
uint8_t* ReadNextBlock(BlockReader& reader, platform::TypedFile& file, int64_t* first,
                       int64_t* count);

}  // namespace tikrfix
