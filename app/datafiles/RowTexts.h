#pragma once
// The data rows of a page as text for tools: TSV (each export line followed
// by LF) or CSV after RFC 4180 (the export line's TAB-separated fields, each
// quoted where it needs it, separated by commas and followed by CR LF).
//
// The rows are formatted in chunks on several threads, each chunk into a
// text of its own, and handed on in row order: the text is that of the rows
// formatted one after the other, whatever the chunk size and the number of
// threads.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/FileHandling.h"

namespace quorta::inline core {

class TMeasDataHandler;

enum class TRowTextFormat { Tsv, Csv };

// How WriteRowTexts splits its work.
struct TRowTextSplit {
  std::size_t ChunkRows = 16384;
  // Threads that format; 0: one per processor. With one (or one chunk) the
  // calling thread formats alone.
  unsigned Workers = 0;
};

// RFC 4180: a field with a comma, quote or line break is quoted, quotes doubled.
void AppendCsvField(std::string& out, std::string_view text);

// Appends the text of rows [first, end) of the shown arrays, with the
// values of `channels` (ExportChannels).
void AppendRowTexts(const TMeasDataHandler& handler, const std::vector<int>& channels, const TFileDataRec& rec,
                    TRowTextFormat format, int first, int end, std::string& out);

// Hands the text of rows [0, rows) to `write`, chunk after chunk in row
// order, always on the calling thread. `write` answers false to stop; then
// the rows after it are not formatted and the answer is false. The handler's
// arrays must not change meanwhile.
bool WriteRowTexts(const TMeasDataHandler& handler, const std::vector<int>& channels, const TFileDataRec& rec,
                   TRowTextFormat format, int rows, const std::function<bool(std::string_view text)>& write,
                   TRowTextSplit split = {});

}  // namespace quorta::inline core
