#include "datafiles/RowTexts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>

#include "datafiles/MeasDataHandler.h"
#include "platform/DateTime.h"
#include "platform/NumberText.h"
#include "platform/ParallelFor.h"

namespace quorta::inline core {
namespace {

// Chunks formatted ahead of the one being written, per worker.
constexpr std::size_t kChunksAheadPerWorker = 2;
// The export lines' values have two decimals.
constexpr int kValueDecimals = 2;

// `value` zero-padded to `width` characters, the sign counted (as "{:0N}").
void AppendPadded(std::string& out, long long value, int width) {
  std::array<char, 24> digits;
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), std::llabs(value)).ptr;
  int pad = width - static_cast<int>(end - digits.data());
  if (value < 0) {
    out.push_back('-');
    --pad;
  }
  if (pad > 0) out.append(static_cast<std::size_t>(pad), '0');
  out.append(digits.data(), end);
}

void AppendDate(std::string& out, const TDateTimeParts& parts) {
  AppendPadded(out, parts.day, 2);
  out.push_back('.');
  AppendPadded(out, parts.month, 2);
  out.push_back('.');
  AppendPadded(out, parts.year, 4);
}

void AppendTime(std::string& out, const TDateTimeParts& parts) {
  AppendPadded(out, parts.hour, 2);
  out.push_back(':');
  AppendPadded(out, parts.minute, 2);
  out.push_back(':');
  AppendPadded(out, parts.second, 2);
}

// The comment is the export line's last field: TABs in it would separate
// fields of the line, and each of them is a CSV field of its own.
void AppendCsvComment(std::string& out, std::string_view comment) {
  for (std::size_t tab = comment.find('\t'); tab != std::string_view::npos; tab = comment.find('\t')) {
    AppendCsvField(out, comment.substr(0, tab));
    out.push_back(',');
    comment.remove_prefix(tab + 1);
  }
  AppendCsvField(out, comment);
}

// The rows' columns, looked up once for all rows.
class TRowSource {
 public:
  TRowSource(const TMeasDataHandler& handler, const std::vector<int>& channels, const TFileDataRec& rec)
      : handler_(handler), hasTimeStamps_(rec.HasTimeStamps) {
    const TChartValuesArray& shown = handler.ShownValues();
    columns_.reserve(channels.size());
    for (const int channel : channels) {
      const bool known = channel >= 0 && channel < static_cast<int>(shown.size());
      columns_.push_back(known ? &shown[static_cast<std::size_t>(channel)].Values() : nullptr);
    }
  }

  void AppendRow(int row, TRowTextFormat format, std::string& out) const {
    // A TSV line has a TAB after each of its fields (the export line), a
    // CSV line commas between them.
    const char separator = format == TRowTextFormat::Tsv ? '\t' : ',';
    if (hasTimeStamps_) {
      const TDateTimeParts parts = DecodeDateTime(handler_.ShownTime(row));
      AppendDate(out, parts);
      out.push_back(separator);
      AppendTime(out, parts);
    } else {
      AppendPadded(out, static_cast<long long>(row) + 1, 0);
    }
    out.push_back(separator);
    for (const TValueVector* column : columns_) {
      AppendNumberText(out, Value(column, row), kValueDecimals);
      out.push_back(separator);
    }
    const std::string comment = handler_.ShownComment(row);
    if (format == TRowTextFormat::Tsv) {
      out += comment;
      out += "\t\n";
    } else {
      AppendCsvComment(out, comment);
      out += "\r\n";
    }
  }

 private:
  static double Value(const TValueVector* column, int row) {
    const auto index = static_cast<std::size_t>(row);
    return column && row >= 0 && index < column->size() ? (*column)[index] : 0;
  }

  const TMeasDataHandler& handler_;
  bool hasTimeStamps_;
  std::vector<const TValueVector*> columns_;
};

// Chunks formatted by workers into a ring of texts and taken out in chunk
// order by one writer. A worker formats chunk k into text k % ring size once
// chunk k - ring size is written.
class TOrderedChunks {
 public:
  TOrderedChunks(std::size_t chunks, std::size_t ringSize)
      : chunks_(chunks), texts_(ringSize), ready_(ringSize, false) {}

  // The next chunk to format and the text to format it into, once its place
  // in the ring is free; false when there is none left or the work stopped.
  bool ClaimChunk(std::size_t& chunk, std::string*& text) {
    std::unique_lock lock(mutex_);
    if (stopped_ || nextChunk_ == chunks_) return false;
    chunk = nextChunk_++;
    changed_.wait(lock, [&] { return stopped_ || chunk < written_ + texts_.size(); });
    if (stopped_) return false;
    text = &texts_[chunk % texts_.size()];
    return true;
  }

  void MarkFormatted(std::size_t chunk) {
    {
      const std::lock_guard lock(mutex_);
      ready_[chunk % texts_.size()] = true;
    }
    changed_.notify_all();
  }

  // The text of `chunk` once formatted; null when the work stopped.
  const std::string* WaitForChunk(std::size_t chunk) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || ready_[chunk % texts_.size()]; });
    return stopped_ ? nullptr : &texts_[chunk % texts_.size()];
  }

  void MarkWritten(std::size_t chunk) {
    {
      const std::lock_guard lock(mutex_);
      ready_[chunk % texts_.size()] = false;
      written_ = chunk + 1;
    }
    changed_.notify_all();
  }

  void Stop(std::exception_ptr failure = nullptr) {
    {
      const std::lock_guard lock(mutex_);
      stopped_ = true;
      if (failure && !failure_) failure_ = failure;
    }
    changed_.notify_all();
  }

  std::exception_ptr Failure() {
    const std::lock_guard lock(mutex_);
    return failure_;
  }

 private:
  const std::size_t chunks_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> texts_;
  std::vector<bool> ready_;
  std::size_t nextChunk_ = 0;
  std::size_t written_ = 0;
  bool stopped_ = false;
  std::exception_ptr failure_;
};

}  // namespace

void AppendCsvField(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out.push_back('"');
  for (const char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void AppendRowTexts(const TMeasDataHandler& handler, const std::vector<int>& channels, const TFileDataRec& rec,
                    TRowTextFormat format, int first, int end, std::string& out) {
  const TRowSource source(handler, channels, rec);
  for (int row = first; row < end; ++row) source.AppendRow(row, format, out);
}

bool WriteRowTexts(const TMeasDataHandler& handler, const std::vector<int>& channels, const TFileDataRec& rec,
                   TRowTextFormat format, int rows, const std::function<bool(std::string_view text)>& write,
                   TRowTextSplit split) {
  if (rows <= 0) return true;
  const std::size_t chunkRows = std::max<std::size_t>(split.ChunkRows, 1);
  const std::size_t chunks = (static_cast<std::size_t>(rows) + chunkRows - 1) / chunkRows;
  const auto chunkEnd = [&](std::size_t chunk) {
    return static_cast<int>(std::min((chunk + 1) * chunkRows, static_cast<std::size_t>(rows)));
  };
  const unsigned workers = static_cast<unsigned>(std::min<std::size_t>(ParallelWorkers(split.Workers), chunks));
  if (workers <= 1) {
    std::string text;
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
      text.clear();
      AppendRowTexts(handler, channels, rec, format, static_cast<int>(chunk * chunkRows), chunkEnd(chunk), text);
      if (!write(text)) return false;
    }
    return true;
  }

  TOrderedChunks ordered(chunks, kChunksAheadPerWorker * workers);
  const auto formatChunks = [&] {
    try {
      std::size_t chunk = 0;
      std::string* text = nullptr;
      while (ordered.ClaimChunk(chunk, text)) {
        text->clear();
        AppendRowTexts(handler, channels, rec, format, static_cast<int>(chunk * chunkRows), chunkEnd(chunk), *text);
        ordered.MarkFormatted(chunk);
      }
    } catch (...) {
      ordered.Stop(std::current_exception());
    }
  };
  bool written = true;
  {
    std::vector<std::jthread> formatters;
    formatters.reserve(workers);
    for (unsigned w = 0; w < workers; ++w) formatters.emplace_back(formatChunks);
    try {
      for (std::size_t chunk = 0; chunk < chunks && written; ++chunk) {
        const std::string* text = ordered.WaitForChunk(chunk);
        if (!text) break;
        written = write(*text);
        ordered.MarkWritten(chunk);
      }
    } catch (...) {
      ordered.Stop(std::current_exception());
    }
    // The formatters stop at their next chunk; the threads join here.
    ordered.Stop();
  }
  if (const std::exception_ptr failure = ordered.Failure()) std::rethrow_exception(failure);
  return written;
}

}  // namespace quorta::inline core
