#include "tikrfix/block_reader.h"

#include "tikrfix/tikrfix.h"

namespace tikrfix {

namespace {

uint8_t blockBuffer[kBlockRecords * kRecordSize];

}  // namespace

void StartReading(BlockReader& reader) { reader = BlockReader{}; }

uint8_t* ReadNextBlock(BlockReader& reader, platform::TypedFile& file, int64_t* first,
                       int64_t* count) {
  if (reader.ended || reader.failCode != 0) return nullptr;
  // Rewriting a record moves the position; the next block starts where the
  // last one ended.
  if (file.Position() != reader.nextBlock) file.Seek(reader.nextBlock);
  int code = platform::IoResult();
  if (code != 0) {
    reader.failCode = code;
    reader.failRecord = reader.nextBlock;
    return nullptr;
  }
  const int64_t inBuffer = file.ReadBlock(blockBuffer, kBlockRecords);
  code = platform::IoResult();
  *first = reader.nextBlock;
  *count = inBuffer;
  reader.nextBlock += inBuffer;
  // The records read before a failure are still handed out.
  if (code != 0) {
    reader.failCode = code;
    reader.failRecord = reader.nextBlock;
  }
  if (inBuffer < kBlockRecords) reader.ended = true;
  return inBuffer > 0 ? blockBuffer : nullptr;
}

}  // namespace tikrfix
