// The block that the columns of one load are cut from: pieces aligned as
// asked, side by side without overlap, until the block is full.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/ArrayBlock.h"

namespace quorta {
namespace {

// Two mebibytes, the huge-page size whose alignment the first piece is checked against.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::uintptr_t Address(const void* place) { return reinterpret_cast<std::uintptr_t>(place); }

TEST(ArrayBlock, PiecesAreAlignedAndSideBySideUntilTheBlockIsFull) {
  TArrayBlock block(std::size_t{5} << 20);
  // Size may be larger than requested, so the test only asks for at least 5 MiB.
  ASSERT_GE(block.Size(), std::size_t{5} << 20);
  // The block starts on a huge page's border.
  void* first = block.Take(1, kHugePage);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Address(first) % kHugePage, 0u);

  struct Piece {
    std::size_t bytes;
    std::size_t alignment;
  };
  const Piece pieces[] = {{3, 1}, {1000, 64}, {8, 8}, {std::size_t{1} << 20, 4096}, {17, 64}};
  std::vector<std::pair<char*, std::size_t>> taken{{static_cast<char*>(first), 1}};
  for (const Piece& piece : pieces) {
    char* place = static_cast<char*>(block.Take(piece.bytes, piece.alignment));
    ASSERT_NE(place, nullptr) << piece.bytes;
    EXPECT_EQ(Address(place) % piece.alignment, 0u);
    // Each piece starts at or after the end of the one before, so pieces are handed out in address
    // order.
    EXPECT_GE(place, taken.back().first + taken.back().second) << "after the piece before";
    EXPECT_TRUE(block.Holds(place));
    EXPECT_TRUE(block.Holds(place + piece.bytes - 1));
    std::memset(place, 0x5A, piece.bytes);
    taken.emplace_back(place, piece.bytes);
  }
  // Every piece keeps what was written into it.
  for (std::size_t k = 1; k < taken.size(); ++k) {
    EXPECT_EQ(taken[k].first[0], 0x5A);
    EXPECT_EQ(taken[k].first[taken[k].second - 1], 0x5A);
  }

  // The rest, exactly: then nothing more.
  const std::size_t rest = block.Size() - block.Used();
  char* last = static_cast<char*>(block.Take(rest, 1));
  ASSERT_NE(last, nullptr);
  last[rest - 1] = 1;
  EXPECT_EQ(block.Used(), block.Size());
  EXPECT_EQ(block.Take(1, 1), nullptr);
  // The byte just past the last piece is outside the block.
  EXPECT_FALSE(block.Holds(last + rest));
  int outside = 0;
  EXPECT_FALSE(block.Holds(&outside));
}

TEST(ArrayBlock, ThreadsTakingPiecesAtOnceGetPiecesOfTheirOwn) {
  constexpr int kThreads = 4;
  constexpr int kPieces = 2000;
  constexpr std::size_t kPiece = 64;
  TArrayBlock block(kThreads * kPieces * kPiece);
  // For this size, Size is exactly what was requested, so 8000 pieces of 64 bytes fill the block
  // with nothing to spare.
  ASSERT_EQ(block.Size(), kThreads * kPieces * kPiece);
  std::vector<std::vector<char*>> taken(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&block, &mine = taken[static_cast<std::size_t>(t)], t] {
        for (int k = 0; k < kPieces; ++k) {
          char* piece = static_cast<char*>(block.Take(kPiece, kPiece));
          // A null return stops that thread early, which the size check further down then reports.
          if (!piece) return;
          std::memset(piece, t, kPiece);
          mine.push_back(piece);
        }
      });
    }
  }
  std::vector<char*> all;
  for (int t = 0; t < kThreads; ++t) {
    const auto& mine = taken[static_cast<std::size_t>(t)];
    ASSERT_EQ(mine.size(), static_cast<std::size_t>(kPieces)) << "the block holds every piece";
    // Each thread filled its pieces with its own number, so any overlap would show up as another
    // thread's byte.
    for (char* piece : mine) EXPECT_EQ(piece[kPiece - 1], static_cast<char>(t)) << "no other thread wrote into it";
    all.insert(all.end(), mine.begin(), mine.end());
  }
  std::sort(all.begin(), all.end());
  // Once sorted, each address is at least 64 above the one before, so no two pieces share a byte.
  for (std::size_t k = 1; k < all.size(); ++k) ASSERT_GE(all[k], all[k - 1] + kPiece) << "pieces overlap";
  EXPECT_EQ(block.Take(1, 1), nullptr);
}

TEST(ArrayBlock, RequestsItCannotMeetGetNothing) {
  TArrayBlock block(4096);
  EXPECT_EQ(block.Take(block.Size() + 1, 1), nullptr);
  // A size of size_t(-1) must be refused rather than wrap around the offset.
  EXPECT_EQ(block.Take(static_cast<std::size_t>(-1), 1), nullptr);
  // 0, 3 and 48 are not powers of two, and 4 MiB is larger than the huge-page alignment the block
  // starts on. All four are refused.
  for (const std::size_t alignment : {std::size_t{0}, std::size_t{3}, std::size_t{48}, kHugePage * 2}) {
    EXPECT_EQ(block.Take(8, alignment), nullptr) << alignment;
  }
  // Refused requests leave Used at 0, and a valid request still succeeds afterwards.
  EXPECT_EQ(block.Used(), 0u) << "a refused request takes nothing";
  EXPECT_NE(block.Take(8, 8), nullptr);

  // A zero-size block refuses every request and holds no address, not even null.
  TArrayBlock empty(0);
  EXPECT_EQ(empty.Size(), 0u);
  EXPECT_EQ(empty.Take(1, 1), nullptr);
  EXPECT_FALSE(empty.Holds(nullptr));
}

}  // namespace
}  // namespace quorta
