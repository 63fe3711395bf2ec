#pragma once
// The data lines of an own file turned into rows on several threads.
//
// The lines after the header are split into chunks of about a given number
// of bytes; a border that falls inside a line moves to the start of the next
// line, so every line belongs to exactly one chunk. One pass parses each
// chunk straight into the columns. The columns are sized for the lines long
// enough to be a row (a row holds a separator per channel and more), which
// the line index tells without reading the text: nearly all lines of a file,
// none of its blank or short lines. Each chunk's rows start at the place of
// its first such line; the lines that are no row after all leave gaps at the
// chunks' ends, which a last step closes by moving the later rows up. The
// chunks go to the workers in file order with a report after each; a report
// that answers false stops the pass (an abort).
//
// The rows are those of a reading line after line: the same rows, numbers,
// values and comments, whatever the chunk size and the number of workers.

#include "datafiles/DataLine.h"
#include "datafiles/FileLines.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace quorta::inline core {

// Lines [FirstLine, EndLine) of a file.
struct TLineChunk {
  std::size_t FirstLine = 0;
  std::size_t EndLine = 0;
};

// The lines [first, end) in chunks of about chunkBytes bytes (at least one
// line each), in file order; none for an empty range.
std::vector<TLineChunk> SplitLinesIntoChunks(const TFileLines& lines, std::size_t first, std::size_t end,
                                             std::size_t chunkBytes);

// How a load splits its work.
struct TLoadSplit {
  // At most; a file of less than four such chunks per worker is cut finer.
  std::size_t ChunkBytes = std::size_t{4} << 20;
  // Threads that parse, the calling one included; 0: one per processor.
  unsigned Workers = 0;
};

// Where the parsed rows go: arrays of RowCapacity() elements each.
struct TOwnRowsTarget {
  double* Times = nullptr;
  double* Indexes = nullptr;
  std::span<double* const> Values;      // one array per channel of the plan
  std::int32_t* LineNumbers = nullptr;  // the file line of each row
};

// The comment of a row; most rows have none, so only these are kept.
struct TRowComment {
  std::size_t Row = 0;
  std::string Text;  // UTF-8
};

class TOwnRowsReader {
 public:
  // Lines done so far in the running pass, counted over all chunks; called
  // from the worker threads (one at a time); false stops the pass.
  using TProgress = std::function<bool(std::size_t linesDone)>;

  // `lines` and `plan` must outlive the reader. The data lines start at
  // `first`. Without time stamps a row's time is its number (1 on).
  TOwnRowsReader(const TFileLines& lines, std::size_t first, const TColumnPlan& plan, bool hasTimeStamps,
                 int currentYear, TLoadSplit split = {});

  std::size_t LineCount() const { return lineCount_; }
  // The rows the file can hold at most: its lines long enough to be one.
  std::size_t RowCapacity() const { return rowCapacity_; }
  // The rows, in the first RowCount() elements of the target's arrays;
  // false when stopped (the arrays are then partly filled).
  bool ReadRows(const TOwnRowsTarget& target, const TProgress& progress);
  // After ReadRows.
  std::size_t RowCount() const { return rowCount_; }
  // After ReadRows: the rows' comments that are not empty, in row order.
  std::vector<TRowComment> TakeComments();

 private:
  // What the rows of one chunk are parsed with, and the place of its next row.
  struct TChunkParse {
    std::vector<TRowComment>& Comments;
    std::vector<double> Values;
    TDateTimeFieldReader Dates;
    std::size_t Row = 0;
  };

  // The rows of chunk k from its place on, its comments into chunkComments_[k]; their count.
  std::size_t ReadChunkRows(std::size_t k, const TOwnRowsTarget& target);
  // The row of one line, when the line is one, at parse.Row.
  void ParseRow(std::string_view line, std::size_t lineIndex, const TOwnRowsTarget& target, TChunkParse& parse) const;
  // Moves the rows [from, from + count) up to `to` (< from), renumbering them.
  void MoveRowsUp(const TOwnRowsTarget& target, std::size_t from, std::size_t count, std::size_t to) const;
  // Runs work(k) for every chunk k on the workers, reporting after each.
  bool ForEachChunk(const std::function<void(std::size_t)>& work, const TProgress& progress);

  const TFileLines& lines_;
  const TColumnPlan& plan_;
  bool hasTimeStamps_;
  int currentYear_;
  unsigned workers_;
  std::size_t lineCount_ = 0;
  std::size_t rowCapacity_ = 0;
  // Per chunk: the place of its first row in the target's arrays.
  std::vector<std::size_t> chunkPlace_;
  std::vector<TLineChunk> chunks_;
  // Per chunk: the rows read from it and their comments.
  std::vector<std::size_t> chunkRows_;
  std::vector<std::vector<TRowComment>> chunkComments_;
  std::size_t rowCount_ = 0;
};

}  // namespace quorta::core
