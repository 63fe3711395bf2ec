#include "datafiles/OwnRowsReader.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <mutex>

#include "linkcommon/Cp1252.h"
#include "linkcommon/LinkText.h"
#include "platform/ParallelFor.h"

namespace quorta::inline core {
namespace {

constexpr unsigned kChunksPerWorker = 4;
constexpr std::size_t kLeastChunkBytes = std::size_t{64} << 10;
// The lines of a chunk are read from the file in blocks of about this size.
constexpr std::size_t kReadBlockBytes = std::size_t{128} << 10;
// A thread keeps a buffer of at most this size between chunks.
constexpr std::size_t kKeptCopyBytes = std::size_t{1} << 20;

}  // namespace

std::vector<TLineChunk> SplitLinesIntoChunks(const TFileLines& lines, std::size_t first, std::size_t end,
                                             std::size_t chunkBytes) {
  std::vector<TLineChunk> chunks;
  end = std::min(end, lines.Count());
  chunkBytes = std::max<std::size_t>(chunkBytes, 1);
  std::size_t line = first;
  while (line < end) {
    // The border falls chunkBytes after the chunk's start, mostly inside a
    // line: the chunk ends with that line. The first line whose start lies
    // at or past the border begins the next chunk.
    const std::size_t begin = lines.LineBegin(line);
    const std::size_t border = begin + std::min(chunkBytes, std::numeric_limits<std::size_t>::max() - begin);
    std::size_t low = line + 1;
    std::size_t high = end;
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (lines.LineBegin(middle) < border) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    chunks.push_back({line, low});
    line = low;
  }
  return chunks;
}

TOwnRowsReader::TOwnRowsReader(const TFileLines& lines, std::size_t first, const TColumnPlan& plan, bool hasTimeStamps,
                               int currentYear, TLoadSplit split)
    : lines_(lines),
      plan_(plan),
      hasTimeStamps_(hasTimeStamps),
      currentYear_(currentYear),
      workers_(ParallelWorkers(split.Workers)) {
  const std::size_t total = lines.Count();
  lineCount_ = first < total ? total - first : 0;
  // A smaller file is cut finer, so that every worker gets about as much.
  const std::size_t dataBytes = lines.Text().size() - std::min(lines.LineBegin(first), lines.Text().size());
  const std::size_t evenShare = std::max(dataBytes / (std::size_t{kChunksPerWorker} * workers_), kLeastChunkBytes);
  chunks_ = SplitLinesIntoChunks(lines, first, total, std::min(split.ChunkBytes, evenShare));
  chunkRows_.assign(chunks_.size(), 0);
  chunkComments_.resize(chunks_.size());
  // A row has a separator per channel and something besides: a line of
  // fewer bytes, its line break counted, is none.
  const std::size_t shortest = static_cast<std::size_t>(std::max(plan.ChannelCount, 0)) + 1;
  chunkPlace_.reserve(chunks_.size());
  for (const TLineChunk& chunk : chunks_) {
    chunkPlace_.push_back(rowCapacity_);
    for (std::size_t j = chunk.FirstLine; j < chunk.EndLine; ++j) {
      rowCapacity_ += lines.LineBegin(j + 1) - lines.LineBegin(j) >= shortest ? 1 : 0;
    }
  }
}

std::size_t TOwnRowsReader::ReadChunkRows(std::size_t k, const TOwnRowsTarget& target) {
  const TLineChunk& chunk = chunks_[k];
  TChunkParse parse{chunkComments_[k], std::vector<double>(static_cast<std::size_t>(plan_.ChannelCount)),
                    TDateTimeFieldReader(currentYear_), chunkPlace_[k]};
  // The lines are read from the file a block at a time into a buffer of the
  // thread's own; text held in memory (or a file that cannot be read) is
  // taken from the lines as they are.
  thread_local TLinesCopy copy;
  for (std::size_t first = chunk.FirstLine; first < chunk.EndLine;) {
    std::size_t end = first + 1;
    while (end < chunk.EndLine && lines_.LineBegin(end + 1) - lines_.LineBegin(first) <= kReadBlockBytes) ++end;
    if (lines_.CopyLines(first, end, copy)) {
      for (std::size_t j = first; j < end; ++j) ParseRow(lines_.LineInCopy(j, copy), j, target, parse);
    } else {
      lines_.MapBytes(lines_.LineBegin(first), lines_.LineBegin(end));
      for (std::size_t j = first; j < end; ++j) ParseRow(lines_.Line(j), j, target, parse);
      lines_.ReleaseBytes(lines_.LineBegin(first), lines_.LineBegin(end));
    }
    first = end;
  }
  // A buffer grown for a very long line is not kept for the thread's life.
  if (copy.Capacity() > kKeptCopyBytes) copy = TLinesCopy();
  return parse.Row - chunkPlace_[k];
}

void TOwnRowsReader::ParseRow(std::string_view line, std::size_t lineIndex, const TOwnRowsTarget& target,
                              TChunkParse& parse) const {
  if (linkcommon::Trim(line).empty()) return;
  const std::size_t row = parse.Row;
  // Numbered by the place the row has until the gaps are closed.
  const auto number = static_cast<std::int32_t>(row + 1);
  TDateTime time = 0;
  std::size_t separators = 0;
  const std::string_view comment =
      ParseOwnLine(line, plan_, hasTimeStamps_, number, parse.Dates, time, parse.Values, &separators);
  // The separators counted while parsing decide as OwnLineQualifies does.
  if (separators < static_cast<std::size_t>(plan_.ChannelCount)) return;
  if (!comment.empty()) parse.Comments.push_back({row, linkcommon::AnyTextToUtf8(comment)});
  target.Times[row] = time;
  target.Indexes[row] = number;
  for (std::size_t c = 0; c < parse.Values.size(); ++c) target.Values[c][row] = parse.Values[c];
  target.LineNumbers[row] = static_cast<std::int32_t>(lineIndex);
  ++parse.Row;
}

void TOwnRowsReader::MoveRowsUp(const TOwnRowsTarget& target, std::size_t from, std::size_t count,
                                std::size_t to) const {
  const double shift = static_cast<double>(from - to);
  for (std::size_t i = 0; i < count; ++i) {
    target.Indexes[to + i] = target.Indexes[from + i] - shift;
    target.Times[to + i] = hasTimeStamps_ ? target.Times[from + i] : target.Times[from + i] - shift;
  }
  for (double* column : target.Values) std::copy(column + from, column + from + count, column + to);
  std::copy(target.LineNumbers + from, target.LineNumbers + from + count, target.LineNumbers + to);
}

bool TOwnRowsReader::ReadRows(const TOwnRowsTarget& target, const TProgress& progress) {
  if (target.Values.size() != static_cast<std::size_t>(plan_.ChannelCount)) return false;
  const bool done = ForEachChunk([&](std::size_t k) { chunkRows_[k] = ReadChunkRows(k, target); }, progress);
  if (!done) return false;
  rowCount_ = 0;
  for (std::size_t k = 0; k < chunks_.size(); ++k) {
    const std::size_t place = chunkPlace_[k];
    if (place != rowCount_ && chunkRows_[k] > 0) {
      MoveRowsUp(target, place, chunkRows_[k], rowCount_);
      for (TRowComment& comment : chunkComments_[k]) comment.Row -= place - rowCount_;
    }
    rowCount_ += chunkRows_[k];
  }
  return true;
}

std::vector<TRowComment> TOwnRowsReader::TakeComments() {
  std::vector<TRowComment> comments;
  for (auto& chunk : chunkComments_) {
    std::move(chunk.begin(), chunk.end(), std::back_inserter(comments));
    std::vector<TRowComment>().swap(chunk);
  }
  return comments;
}

bool TOwnRowsReader::ForEachChunk(const std::function<void(std::size_t)>& work, const TProgress& progress) {
  std::mutex reportMutex;
  std::size_t linesDone = 0;
  return ForEachInParallel(chunks_.size(), workers_, [&](std::size_t k) {
    work(k);
    const std::lock_guard lock(reportMutex);
    linesDone += chunks_[k].EndLine - chunks_[k].FirstLine;
    return !progress || progress(linesDone);
  });
}

}  // namespace quorta::inline core
