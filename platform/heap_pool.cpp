/*
 * Hands out small blocks from one zeroed allocation and names them by their offset from its start.
 * Space below top_ is either in use or in exactly one free list, whose links lie inside the free
 * blocks themselves. Allocate and Release adjust top_, freeBytes_ and the lists together, while
 * ReleaseTo and Coalesce empty the lists and file the free space anew.
 */
#include "platform/heap_pool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace platform {

HeapPool::HeapPool(Machine& /*machine*/) : HeapPool(kDefaultCapacity) {}

HeapPool::HeapPool(std::size_t capacity) { SetCapacity(capacity); }

void HeapPool::SetCapacity(std::size_t capacity) {
  // Offsets are 32-bit; no heap of the program's comes near that.
  capacity = std::min<std::size_t>(capacity, UINT32_MAX - kGranule) / kGranule * kGranule;
  // Whole max_align_t units, and at least one, so that calloc gives a block.
  const std::size_t units = std::max<std::size_t>(
      (capacity + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t), 1);
  // The old storage is freed here, so pointers to blocks handed out earlier become invalid.
  storage_.reset(static_cast<std::byte*>(std::calloc(units, sizeof(std::max_align_t))));
  if (!storage_) {
    std::fprintf(stderr, "platform: no memory for the run time's heap\n");
    std::abort();
  }
  capacity_ = capacity;
  top_ = 0;
  freeBytes_ = 0;
  freeLists_.fill(kNone);
}

uint32_t HeapPool::NextOf(uint32_t offset) const {
  uint32_t next;
  std::memcpy(&next, storage_.get() + offset, sizeof next);
  return next;
}

void HeapPool::Push(std::size_t sizeClass, uint32_t offset) {
  // The link overwrites the first four bytes of the freed block; the smallest block has 8, so it
  // fits.
  std::memcpy(At(offset), &freeLists_[sizeClass], sizeof(uint32_t));
  freeLists_[sizeClass] = offset;
  freeBytes_ += SizeOf(sizeClass);
}

uint32_t HeapPool::Pop(std::size_t sizeClass) {
  uint32_t offset = freeLists_[sizeClass];
  // The caller must have checked that the list is not empty, since kNone is no offset to read
  // from.
  freeLists_[sizeClass] = NextOf(offset);
  freeBytes_ -= SizeOf(sizeClass);
  return offset;
}

void HeapPool::AddFreeRun(uint32_t offset, std::size_t size) {
  // A run of 104 bytes at offset 0 becomes a block of 64 at 0 and one of 40 at 64.
  for (; size >= kLargestBlock; size -= kLargestBlock, offset += kLargestBlock) {
    Push(kClasses - 1, offset);
  }
  if (size > 0) Push(ClassOf(size), offset);
}

void* HeapPool::Allocate(std::size_t bytes) {
  // Zero bytes count as one, so the smallest block is 8 bytes; 17 becomes 24.
  std::size_t size = (std::max<std::size_t>(bytes, 1) + kGranule - 1) / kGranule * kGranule;
  if (size > kLargestBlock) return nullptr;
  std::size_t sizeClass = ClassOf(size);
  // The second round can succeed only through what Coalesce merged or gave back to the top.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (freeLists_[sizeClass] != kNone) return At(Pop(sizeClass));
    if (capacity_ - top_ >= size) {
      void* block = At(static_cast<uint32_t>(top_));
      top_ += size;
      return block;
    }
    for (std::size_t larger = sizeClass + 1; larger < kClasses; ++larger) {
      if (freeLists_[larger] == kNone) continue;
      uint32_t offset = Pop(larger);
      // The front is handed out and the rest filed: 8 bytes from a 64-byte block leave 56. The
      // rest is never empty, as the class is strictly larger.
      Push(ClassOf(SizeOf(larger) - size), static_cast<uint32_t>(offset + size));
      return At(offset);
    }
    Coalesce();
  }
  return nullptr;
}

bool HeapPool::Release(void* block, std::size_t bytes) {
  if (block == nullptr) return true;
  std::size_t size = (std::max<std::size_t>(bytes, 1) + kGranule - 1) / kGranule * kGranule;
  std::byte* base = storage_.get();
  auto* start = static_cast<std::byte*>(block);
  if (size > kLargestBlock || start < base || start >= base + top_) return false;
  std::size_t offset = static_cast<std::size_t>(start - base);
  if (offset % kGranule != 0 || offset + size > top_) return false;
  if (offset + size == top_) {
    top_ = offset;  // the top block goes back to the untouched part
  } else {
    Push(ClassOf(size), static_cast<uint32_t>(offset));
  }
  return true;
}

void HeapPool::ReleaseTo(std::size_t mark) {
  mark = (mark + kGranule - 1) / kGranule * kGranule;
  if (mark >= top_) return;
  top_ = mark;
  // Free blocks above the mark go with it; a merged one that reaches over
  // it keeps its part below.
  std::array<uint32_t, kClasses> lists = freeLists_;
  freeLists_.fill(kNone);
  freeBytes_ = 0;
  for (std::size_t sizeClass = 0; sizeClass < kClasses; ++sizeClass) {
    for (uint32_t offset = lists[sizeClass]; offset != kNone;) {
      // Read the link first, because AddFreeRun may overwrite it with a new one.
      uint32_t next = NextOf(offset);
      // With the mark at 16, a free 16-byte block at offset 8 keeps only its first 8 bytes.
      if (offset < mark) AddFreeRun(offset, std::min(SizeOf(sizeClass), mark - offset));
      offset = next;
    }
  }
}

void HeapPool::Coalesce() {
  std::vector<std::pair<uint32_t, std::size_t>> blocks;  // offset, size
  for (std::size_t sizeClass = 0; sizeClass < kClasses; ++sizeClass) {
    for (uint32_t offset = freeLists_[sizeClass]; offset != kNone; offset = NextOf(offset)) {
      blocks.emplace_back(offset, SizeOf(sizeClass));
    }
  }
  // Sorting by offset puts neighbours side by side, whatever their sizes.
  std::sort(blocks.begin(), blocks.end());
  freeLists_.fill(kNone);
  freeBytes_ = 0;
  // Walk from the top down so that a run reaching the top can lower it.
  std::size_t i = blocks.size();
  while (i > 0) {
    std::size_t end = blocks[i - 1].first + blocks[i - 1].second;
    std::size_t start = blocks[--i].first;
    while (i > 0 && blocks[i - 1].first + blocks[i - 1].second == start) start = blocks[--i].first;
    if (end == top_) {
      top_ = start;
    } else {
      AddFreeRun(static_cast<uint32_t>(start), end - start);
    }
  }
}

}  // namespace platform
