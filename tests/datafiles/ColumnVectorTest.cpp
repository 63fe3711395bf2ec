// Columns cut from one block: they live in the block while it has room and
// on the heap otherwise, copies are columns of their own, and the block goes
// back once no column holds it. Under the address sanitizer a piece of the
// block given to free, or heap memory left behind, fails the run.

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <utility>

#include "datafiles/ColumnVector.h"

namespace quorta {
namespace {

TColumnVector<double> Numbered(std::size_t size, const std::shared_ptr<TArrayBlock>& block) {
  TColumnVector<double> column{TColumnAllocator<double>(block)};
  column.resize(size);
  std::iota(column.begin(), column.end(), 1.0);
  return column;
}

TEST(ColumnVector, ColumnsLiveInTheirBlockWhileItHasRoomAndOnTheHeapOtherwise) {
  auto block = std::make_shared<TArrayBlock>(3 * 1000 * sizeof(double) + 3 * 64);
  const std::weak_ptr<TArrayBlock> watch = block;
  TColumnVector<double> a = Numbered(1000, block);
  TColumnVector<double> b = Numbered(1000, block);
  EXPECT_TRUE(block->Holds(a.data()));
  EXPECT_TRUE(block->Holds(b.data()));
  EXPECT_EQ(a.get_allocator(), b.get_allocator());

  // A copy is a column of its own, on the heap, with the same values.
  const TColumnVector<double> copy = a;
  EXPECT_FALSE(block->Holds(copy.data()));
  EXPECT_EQ(copy, a);
  EXPECT_EQ(copy.get_allocator().Block(), nullptr);

  // Growing past the block's room moves the column to the heap, values kept.
  b.resize(5000, -1.0);
  EXPECT_FALSE(block->Holds(b.data()));
  EXPECT_EQ(b[999], 1000.0);
  EXPECT_EQ(b[4999], -1.0);

  // Trading storage with a heap column and moving it on keep each column's
  // values and let each storage go back to where it came from.
  TColumnVector<double> heap(10, 2.0);
  heap.swap(a);
  EXPECT_EQ(heap.size(), 1000u);
  EXPECT_TRUE(block->Holds(heap.data()));
  EXPECT_EQ(a, TColumnVector<double>(10, 2.0));
  TColumnVector<double> moved;
  moved = std::move(heap);
  EXPECT_TRUE(block->Holds(moved.data()));
  EXPECT_EQ(moved[999], 1000.0);
  moved.shrink_to_fit();

  // The block stays while a column made with it is there (also one that
  // has moved to the heap), and goes with the last one.
  block.reset();
  EXPECT_FALSE(watch.expired());
  b = TColumnVector<double>();
  EXPECT_FALSE(watch.expired());
  moved = TColumnVector<double>();
  EXPECT_TRUE(watch.expired());
}

TEST(ColumnVector, TextsAndColumnsSizedWithAValueLiveInTheBlock) {
  auto block = std::make_shared<TArrayBlock>(1 << 16);
  TColumnVector<std::string> texts{TColumnAllocator<std::string>(block)};
  texts.resize(3);
  texts[1] = std::string(100, 'x');  // longer than a short string keeps in place
  texts.emplace_back("last");
  EXPECT_TRUE(block->Holds(texts.data()));
  EXPECT_EQ(texts[0], "");
  EXPECT_EQ(texts[1].size(), 100u);
  EXPECT_EQ(texts[3], "last");
  // Sized with a value: every element holds it.
  const TColumnVector<double> filled(100, 7.5, TColumnAllocator<double>(block));
  EXPECT_TRUE(block->Holds(filled.data()));
  for (const double value : filled) EXPECT_EQ(value, 7.5);
}

}  // namespace
}  // namespace quorta
