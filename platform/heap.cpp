/*
 * Forwards heap calls to the pool of the machine that is current at each call, and turns the
 * pool's null or false result into a run-time error.
 */
#include "platform/heap.h"

#include "platform/exit.h"
#include "platform/heap_pool.h"
#include "platform/machine.h"

namespace platform {

void* HeapAllocate(std::size_t bytes) {
  void* block = CurrentMachine().heap().Allocate(bytes);
  // The report throws, so the return below never hands out null.
  if (block == nullptr) ReportRunTimeError(run_time_error::kHeapOverflow);
  return block;
}

void HeapRelease(void* block, std::size_t bytes) {
  if (!CurrentMachine().heap().Release(block, bytes)) {
    ReportRunTimeError(run_time_error::kInvalidPointerOperation);
  }
}

HeapMark MarkHeap() { return HeapMark{CurrentMachine().heap().Mark()}; }

void ReleaseHeap(HeapMark mark) { CurrentMachine().heap().ReleaseTo(mark.position); }

std::size_t HeapBytesInUse() { return CurrentMachine().heap().BytesInUse(); }

std::size_t HeapCapacity() { return CurrentMachine().heap().capacity(); }

}  // namespace platform
