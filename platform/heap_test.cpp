/*
 * Tests the heap pool in two layers: first on HeapPool objects of chosen capacity, then through
 * HeapAllocate, HeapRelease and the mark functions on the current machine. The direct tests keep
 * blocks with their rounded sizes, so that sums can be compared with BytesInUse and overlaps can
 * be searched for. Many expectations compare addresses, so the order of allocations and releases
 * inside a test matters. A request that cannot be met gives null from the pool but stops the
 * program with a run-time error at machine level.
 */
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "platform/exit.h"
#include "platform/heap_pool.h"
#include "platform/machine.h"

namespace platform {
namespace {

struct Block {
  std::byte* start;
  std::size_t size;  // as rounded by the pool
};

// Rounds up to a multiple of 8: 17 gives 24 / 8 * 8 = 24, and 24 gives 31 / 8 * 8 = 24 as well.
std::size_t Rounded(std::size_t bytes) { return (bytes + 7) / 8 * 8; }

// No two blocks in use share a byte.
bool Disjoint(std::vector<Block> blocks) {
  // Once sorted by address, an overlap between two blocks also shows between some pair of
  // neighbours, so one pass is enough. The vector is a copy: callers go on using their own order.
  std::sort(blocks.begin(), blocks.end(),
            [](const Block& a, const Block& b) { return a.start < b.start; });
  for (std::size_t i = 1; i < blocks.size(); ++i) {
    // Blocks that merely touch pass, since the end is one past the last byte.
    if (blocks[i - 1].start + blocks[i - 1].size > blocks[i].start) return false;
  }
  return true;
}

// When the pool refuses, start is null but size still holds the rounded request, so a caller that
// may run out must look at start first.
Block Take(HeapPool& pool, std::size_t bytes) {
  return {static_cast<std::byte*>(pool.Allocate(bytes)), Rounded(bytes)};
}

TEST(HeapPoolTest, BlocksAreAlignedRoundedAndDisjoint) {
  HeapPool pool(4096);
  std::vector<Block> blocks;
  std::size_t expectedInUse = 0;
  // The rounded sizes add up to 8 * (8 + 16 + ... + 64) = 2304 bytes, well within 4096, so the
  // refusal of 65 bytes below comes from its size and not from a full pool.
  for (std::size_t bytes = 1; bytes <= 64; ++bytes) {
    Block block = Take(pool, bytes);
    ASSERT_NE(block.start, nullptr) << bytes;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.start) % alignof(void*), 0u) << bytes;
    // Each block is filled with its own request size, so a later block laid over it would leave a
    // wrong value behind.
    std::memset(block.start, static_cast<int>(bytes), bytes);
    blocks.push_back(block);
    expectedInUse += Rounded(bytes);
  }
  EXPECT_TRUE(Disjoint(blocks));
  EXPECT_EQ(pool.BytesInUse(), expectedInUse);
  // Block i was asked for with i + 1 bytes, so start[i] is the last byte requested and must still
  // hold i + 1.
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].start[i], static_cast<std::byte>(i + 1)) << "block " << i + 1;
  }
  EXPECT_EQ(pool.Allocate(65), nullptr);
}

TEST(HeapPoolTest, ReleasedBlocksAreReusedBySize) {
  HeapPool pool(4096);
  void* first = pool.Allocate(24);
  void* second = pool.Allocate(40);
  void* guard = pool.Allocate(8);  // keeps the others off the top
  ASSERT_TRUE(pool.Release(first, 24));
  ASSERT_TRUE(pool.Release(second, 40));
  EXPECT_EQ(pool.BytesInUse(), 8u);
  EXPECT_EQ(pool.Allocate(17), first);  // 17..24 bytes share a size
  EXPECT_EQ(pool.Allocate(40), second);
  // 24 + 40 + 8: the request for 17 bytes counts with its rounded size.
  EXPECT_EQ(pool.BytesInUse(), 72u);
  EXPECT_TRUE(pool.Release(guard, 8));
}

TEST(HeapPoolTest, ReleasingTheTopBlockGivesItsSpaceBack) {
  HeapPool pool(4096);
  pool.Allocate(16);
  void* top = pool.Allocate(32);
  std::size_t mark = pool.Mark();
  ASSERT_TRUE(pool.Release(top, 32));
  EXPECT_EQ(pool.Mark(), mark - 32);
  EXPECT_EQ(pool.BytesInUse(), 16u);
  // 48 bytes do not fit into a free block of 32, so getting the same address back shows that the
  // space rejoined the unused part of the pool.
  EXPECT_EQ(pool.Allocate(48), top);
}

TEST(HeapPoolTest, ExhaustionReturnsNullAndLosesNothing) {
  HeapPool pool(64);
  std::vector<void*> blocks;
  blocks.reserve(8);
  // Eight blocks of 8 bytes fill the 64 exactly; even one more byte would need another block of 8.
  for (int i = 0; i < 8; ++i) blocks.push_back(pool.Allocate(8));
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), nullptr), 0);
  EXPECT_EQ(pool.Allocate(1), nullptr);
  EXPECT_EQ(pool.BytesInUse(), 64u);
  ASSERT_TRUE(pool.Release(blocks[3], 8));
  EXPECT_EQ(pool.Allocate(8), blocks[3]);
}

TEST(HeapPoolTest, LargerFreeBlocksAreSplit) {
  HeapPool pool(128);
  Block low = Take(pool, 64);
  Block high = Take(pool, 64);
  ASSERT_TRUE(pool.Release(low.start, 64));
  // The high block ends at byte 128, so the released 64 bytes are the only space left and both
  // requests, 8 + 56, must be cut from them.
  Block small = Take(pool, 8);
  Block rest = Take(pool, 56);
  EXPECT_EQ(small.start, low.start);
  EXPECT_EQ(rest.start, low.start + 8);
  EXPECT_EQ(pool.Allocate(8), nullptr);
  EXPECT_TRUE(Disjoint({small, rest, high}));
}

TEST(HeapPoolTest, NeighbouringFreeBlocksMergeWhenNothingElseFits) {
  HeapPool pool(64);
  std::vector<Block> blocks;
  blocks.reserve(8);
  for (int i = 0; i < 8; ++i) blocks.push_back(Take(pool, 8));
  // Four small free blocks in the middle make room for one of 32 bytes.
  for (int i = 2; i < 6; ++i) ASSERT_TRUE(pool.Release(blocks[i].start, 8));
  Block merged = Take(pool, 32);
  EXPECT_EQ(merged.start, blocks[2].start);
  // Free blocks that reach the top merge into it.
  ASSERT_TRUE(pool.Release(merged.start, 32));
  // With these gone nothing is in use, and the request for 64 bytes succeeds only if the whole
  // pool has become one piece again.
  for (int i : {0, 1, 6, 7}) ASSERT_TRUE(pool.Release(blocks[i].start, 8));
  EXPECT_EQ(pool.BytesInUse(), 0u);
  EXPECT_EQ(pool.Allocate(64), blocks[0].start);
}

TEST(HeapPoolTest, ReleaseToMarkGivesBackWhatLiesAbove) {
  HeapPool pool(4096);
  Block kept = Take(pool, 16);
  std::size_t mark = pool.Mark();
  Block x = Take(pool, 24);
  Block y = Take(pool, 24);
  Take(pool, 8);
  // y lies above x, so this release leaves a gap and does not lower the top.
  ASSERT_TRUE(pool.Release(x.start, 24));  // a free block above the mark
  pool.ReleaseTo(mark);
  EXPECT_EQ(pool.BytesInUse(), 16u);
  EXPECT_EQ(pool.Mark(), mark);
  // The freed block above the mark is gone with it, not handed out twice.
  Block again1 = Take(pool, 24);
  Block again2 = Take(pool, 24);
  EXPECT_EQ(again1.start, x.start);
  EXPECT_EQ(again2.start, y.start);
  EXPECT_TRUE(Disjoint({kept, again1, again2}));
  // A mark above the top (its blocks were released one by one) changes nothing.
  std::size_t high = pool.Mark();
  // again2 is the top block, so the top falls from 64 to 40 and the mark just taken now lies above
  // it.
  ASSERT_TRUE(pool.Release(again2.start, 24));
  pool.ReleaseTo(high);
  EXPECT_EQ(pool.BytesInUse(), 40u);
}

TEST(HeapPoolTest, ReleaseToMarkKeepsFreeSpaceBelowIt) {
  HeapPool pool(4096);
  Block a = Take(pool, 8);
  // Keeps the first block off the top, so that its release leaves a gap below the mark.
  Take(pool, 8);
  ASSERT_TRUE(pool.Release(a.start, 8));
  std::size_t mark = pool.Mark();
  Block reused = Take(pool, 8);  // reuses the space below the mark
  EXPECT_EQ(reused.start, a.start);
  Take(pool, 8);
  pool.ReleaseTo(mark);
  // 8 for the reused block and 8 for its neighbour; only the block taken above the mark has gone.
  EXPECT_EQ(pool.BytesInUse(), 16u);  // the reused block stays in use
  EXPECT_NE(pool.Allocate(8), reused.start);
}

TEST(HeapPoolTest, ReleaseToMarkCutsAMergedBlockThatReachesOverIt) {
  HeapPool pool(32);
  Block a0 = Take(pool, 8);
  Block a1 = Take(pool, 8);
  std::size_t mark = pool.Mark();
  Block a2 = Take(pool, 8);
  Block a3 = Take(pool, 8);
  ASSERT_TRUE(pool.Release(a1.start, 8));
  // a3 is still in use and keeps the freed space off the top.
  ASSERT_TRUE(pool.Release(a2.start, 8));
  EXPECT_EQ(pool.Allocate(24), nullptr);  // merges a1 and a2 into one free block
  // The mark is at byte 16, in the middle of the free block from 8 to 24. Its lower half has to
  // stay free, while its upper half goes back with a3. Left whole, the upper half could be handed
  // out twice, once as a free block and once from the top.
  pool.ReleaseTo(mark);
  std::vector<Block> blocks = {a0};
  // a0 holds 8 of the 32 bytes, so exactly three more blocks fit.
  for (int i = 0; i < 3; ++i) {
    Block block = Take(pool, 8);
    ASSERT_NE(block.start, nullptr);
    blocks.push_back(block);
  }
  EXPECT_EQ(pool.Allocate(8), nullptr);
  EXPECT_TRUE(Disjoint(blocks));
  (void)a3;
}

TEST(HeapPoolTest, RefusesPointersThatAreNoBlocks) {
  HeapPool pool(4096);
  auto* block = static_cast<std::byte*>(pool.Allocate(16));
  pool.Allocate(16);
  int outside = 0;
  EXPECT_FALSE(pool.Release(&outside, 8));
  // Two blocks of 16 put the top at byte 32. An offset of 64 is beyond it, and 24 + 16 = 40 would
  // end beyond it.
  EXPECT_FALSE(pool.Release(block + 4, 8));    // not on a block boundary
  EXPECT_FALSE(pool.Release(block + 64, 8));   // above the top
  EXPECT_FALSE(pool.Release(block + 24, 16));  // would reach over the top
  EXPECT_FALSE(pool.Release(block, 65));
  // Releasing null counts as success and changes nothing.
  EXPECT_TRUE(pool.Release(nullptr, 8));
  EXPECT_EQ(pool.BytesInUse(), 32u);
}

TEST(HeapPoolTest, SetCapacityEmptiesThePool) {
  HeapPool pool(4096);
  pool.Allocate(64);
  pool.SetCapacity(100);
  // A capacity that is no multiple of 8 is rounded down: 100 becomes 96.
  EXPECT_EQ(pool.capacity(), 96u);
  EXPECT_EQ(pool.BytesInUse(), 0u);
  EXPECT_EQ(pool.Mark(), 0u);
}

// Random allocations and releases: blocks never overlap, the count of bytes
// in use stays right, and a full pool is full only when no block fits.
TEST(HeapPoolTest, RandomUseKeepsBlocksApartAndCountsRight) {
  HeapPool pool(2048);
  // The fixed seed gives the same walk on each run, so a reported step number can be reproduced.
  std::mt19937 random(12345);
  std::vector<Block> live;
  std::size_t inUse = 0;
  int failures = 0;
  for (int step = 0; step < 20000; ++step) {
    // 55 allocations to 45 releases make the pool tend to fill. An empty list has to allocate,
    // since the release branch takes a remainder by its size.
    if (live.empty() || random() % 100 < 55) {
      std::size_t bytes = 1 + random() % 64;
      Block block = Take(pool, bytes);
      if (block.start == nullptr) {
        // Full, or so cut up that no free run is long enough: never with
        // most of the pool free.
        EXPECT_GT(inUse, pool.capacity() / 2) << step;
        ++failures;
        continue;
      }
      std::memset(block.start, 0xAB, block.size);
      live.push_back(block);
      inUse += block.size;
    } else {
      std::size_t index = random() % live.size();
      ASSERT_TRUE(pool.Release(live[index].start, live[index].size));
      inUse -= live[index].size;
      // Order does not matter here, so the last block fills the hole. The size must be subtracted
      // before this line overwrites it.
      live[index] = live.back();
      live.pop_back();
    }
    ASSERT_EQ(pool.BytesInUse(), inUse) << step;
    // The overlap check copies and sorts the list, so it runs only now and then, while the byte
    // count is compared after each step that changes it.
    if (step % 500 == 0) {
      ASSERT_TRUE(Disjoint(live)) << step;
    }
  }
  ASSERT_TRUE(Disjoint(live));
  EXPECT_GT(failures, 0);  // the walk did fill the pool
}

class HeapTest : public testing::Test {
 protected:
  // A new machine per test brings an empty heap, so nothing carries over, not even the capacity
  // one test sets.
  void SetUp() override { InstallMachine(MachineConfig{}); }
  HeapPool& pool() { return CurrentMachine().heap(); }
};

TEST_F(HeapTest, TheMachineHeapHasTheDefaultCapacity) {
  EXPECT_EQ(HeapCapacity(), HeapPool::kDefaultCapacity);
  EXPECT_EQ(HeapBytesInUse(), 0u);
}

TEST_F(HeapTest, AllocateReleaseAndMark) {
  HeapMark mark = MarkHeap();
  void* cell = HeapAllocate(6);
  void* node = HeapAllocate(40);
  // The 6 bytes count as 8, and 8 + 40 = 48.
  EXPECT_EQ(HeapBytesInUse(), 48u);
  HeapRelease(cell, 6);
  EXPECT_EQ(HeapBytesInUse(), 40u);
  EXPECT_EQ(HeapAllocate(6), cell);
  ReleaseHeap(mark);
  EXPECT_EQ(HeapBytesInUse(), 0u);
  (void)node;
}

TEST_F(HeapTest, ExhaustionIsTheHeapOverflowReport) {
  pool().SetCapacity(256);
  int blocks = 0;
  // The loop has no exit of its own: it ends when HeapAllocate fails and stops the program, which
  // RunProgram turns into a MachineStop. The counter therefore counts only the allocations that
  // returned.
  MachineStop stop = RunProgram([&] {
    for (;;) {
      HeapAllocate(40);
      ++blocks;
    }
  });
  EXPECT_EQ(stop.reason, StopReason::kRunTimeError);
  EXPECT_EQ(stop.exitCode, run_time_error::kHeapOverflow);
  // Six blocks of 40 take 240 of the 256 bytes, and the 16 left are too few for a seventh.
  EXPECT_EQ(blocks, 6);
  EXPECT_EQ(RunProgram([] { HeapAllocate(65); }).exitCode, run_time_error::kHeapOverflow);
}

TEST_F(HeapTest, ReleasingANonBlockIsAnInvalidPointerOperation) {
  int notOnTheHeap = 0;
  MachineStop stop = RunProgram([&] { HeapRelease(&notOnTheHeap, 8); });
  EXPECT_EQ(stop.reason, StopReason::kRunTimeError);
  EXPECT_EQ(stop.exitCode, run_time_error::kInvalidPointerOperation);
}

}  // namespace
}  // namespace platform
