#include "tikrfix/block_reader.h"

#include "tikrfix/tikrfix.h"

namespace tikrfix {

namespace {

uint8_t blockBuffer[kBlockRecords * kRecordSize];

}  // namespace

void StartReading(BlockReader& reader) { reader = BlockReader{}; }

uint8_t* ReadNextRecord(BlockReader& reader, platform::TypedFile& file, int64_t* number) {
  if (reader.taken == reader.inBuffer) {
    if (reader.ended || reader.failCode != 0) return nullptr;
    // Rewriting a record moves the position; the next block starts where
    // the last one ended.
    if (file.Position() != reader.nextBlock) file.Seek(reader.nextBlock);
    int code = platform::IoResult();
    if (code != 0) {
      reader.failCode = code;
      reader.failRecord = reader.nextBlock;
      return nullptr;
    }
    reader.inBuffer = file.ReadBlock(blockBuffer, kBlockRecords);
    code = platform::IoResult();
    reader.blockFirst = reader.nextBlock;
    reader.nextBlock += reader.inBuffer;
    reader.taken = 0;
    // The records read before a failure are still handed out.
    if (code != 0) {
      reader.failCode = code;
      reader.failRecord = reader.nextBlock;
    }
    if (reader.inBuffer < kBlockRecords) reader.ended = true;
    if (reader.inBuffer == 0) return nullptr;
  }
  *number = reader.blockFirst + reader.taken;
  return blockBuffer + (reader.taken++) * kRecordSize;
}

}  // namespace tikrfix
