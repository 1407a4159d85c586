// The run time's heap, held by the current machine: a bounded pool of small
// blocks with a free list per block size, and mark / release.
//
// Blocks come in sizes of 8 to 64 bytes in steps of 8 and are aligned to 8
// bytes, enough for the pointers and Reals of the program's records. A block
// is taken from the free list of its size, else from the untouched top of
// the pool, else by splitting a larger free block; only when all of those
// fail are the free blocks merged with their neighbours and the search made
// again. The pool reports failures as values; heap.h turns them into the
// run time's error reports.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace platform {

class Machine;

class HeapPool {
 public:
  // About the heap that a 640 KiB PC left a program of this size.
  static constexpr std::size_t kDefaultCapacity = 256 * 1024;
  static constexpr std::size_t kGranule = 8;
  static constexpr std::size_t kLargestBlock = 64;

  explicit HeapPool(Machine& machine);
  explicit HeapPool(std::size_t capacity);
  HeapPool(const HeapPool&) = delete;
  HeapPool& operator=(const HeapPool&) = delete;

  // Empties the pool and gives it a new capacity, rounded down to whole
  // granules (tests make the heap small with it).
  void SetCapacity(std::size_t capacity);
  std::size_t capacity() const { return capacity_; }

  // A block of at least `bytes` bytes, or nullptr when the pool cannot
  // supply one (also for a request over kLargestBlock).
  void* Allocate(std::size_t bytes);
  // Gives back a block allocated with the same size. False, changing
  // nothing, for a pointer that cannot be a block of this pool in use: one
  // outside the pool or not on a block boundary. Null is ignored.
  bool Release(void* block, std::size_t bytes);

  // Mark / release: ReleaseTo(Mark()) gives back every block that lies
  // above the mark, that is every block allocated after it except those
  // that reused space released below it (as the run time's Release does).
  std::size_t Mark() const { return top_; }
  void ReleaseTo(std::size_t mark);

  std::size_t BytesInUse() const { return top_ - freeBytes_; }

 private:
  static constexpr std::size_t kClasses = kLargestBlock / kGranule;
  static constexpr uint32_t kNone = UINT32_MAX;

  static std::size_t ClassOf(std::size_t size) { return size / kGranule - 1; }
  static std::size_t SizeOf(std::size_t sizeClass) { return (sizeClass + 1) * kGranule; }
  uint32_t NextOf(uint32_t offset) const;
  void Push(std::size_t sizeClass, uint32_t offset);
  uint32_t Pop(std::size_t sizeClass);
  // Files the free run [offset, offset + size) as blocks of the largest size.
  void AddFreeRun(uint32_t offset, std::size_t size);
  // Merges neighbouring free blocks, and free blocks at the top into the
  // untouched part.
  void Coalesce();
  void* At(uint32_t offset) { return storage_.get() + offset; }

  // calloc'ed: zeroed, as before, but the system hands out its pages only
  // when the program first uses them (a short run touches a few).
  struct FreeStorage {
    void operator()(std::byte* storage) const { std::free(storage); }
  };
  std::unique_ptr<std::byte[], FreeStorage> storage_;
  std::size_t capacity_ = 0;
  std::size_t top_ = 0;        // everything from here up is untouched
  std::size_t freeBytes_ = 0;  // in the free lists
  // Each free block holds the offset of the next one of its size.
  std::array<uint32_t, kClasses> freeLists_{};
};

}  // namespace platform
