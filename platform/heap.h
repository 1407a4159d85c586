// The run time's heap: small blocks from a bounded pool in the current
// machine. Exhaustion is the run-time heap-overflow report (error 203).
#pragma once

#include <cstddef>

namespace platform {

// A block of at least `bytes` bytes (at most 64), aligned for any of the
// program's small records (8 bytes). Never returns null: when the pool has
// no room (or for more than 64 bytes) it is the heap-overflow report.
void* HeapAllocate(std::size_t bytes);
// Gives a block back; `bytes` is the size it was allocated with. A pointer
// that cannot be a block of the heap is run-time error 204 (invalid pointer
// operation); null is ignored.
void HeapRelease(void* block, std::size_t bytes);

// Mark / release: everything allocated after a mark is given back at once,
// except blocks that reused space released below the mark (as with the run
// time's Mark and Release); free space below the mark stays free.
struct HeapMark {
  std::size_t position = 0;
};
HeapMark MarkHeap();
void ReleaseHeap(HeapMark mark);

// Blocks in use and the pool's capacity, in bytes.
std::size_t HeapBytesInUse();
std::size_t HeapCapacity();

}  // namespace platform
