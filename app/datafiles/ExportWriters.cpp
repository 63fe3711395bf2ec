/*
 * Turns export cells into text and writes CSV, HTML, RTF and XML files; spreadsheets go to the
 * xlsx writer. TTextOutput either owns a buffered file or uses a caller's stream, and turns stream
 * failures into TExportError. TTextWriter formats each row's cells with the locale separators and
 * passes the texts to its subclass's WriteStart, WriteRow and WriteEnd. The calls must come as
 * Begin once, Row once per record, then Finish, which writes the closing markup and closes the
 * file. Write errors surface at the periodic checks and at Close.
 */
#include "datafiles/ExportWriters.h"

#include "datafiles/FileHandling.h"
#include "platform/DateTime.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>

namespace quorta::inline core {
namespace {

// Owns the file of a writer that was given a path, or uses the caller's stream.
class TTextOutput {
 public:
  // Here no file is owned and the path stays empty, so Close only flushes and error messages carry
  // no path.
  TTextOutput(std::ostream& out) : out_(&out) {}
  explicit TTextOutput(const std::string& path) : path_(path) {
    file_ = std::make_unique<std::ofstream>();
    // The 64 KiB buffer is installed before the file is opened.
    file_->rdbuf()->pubsetbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    file_->open(path, std::ios::binary | std::ios::trunc);
    // A file that cannot be created throws here, before any writer owns the output.
    if (!*file_) throw TExportError("cannot create " + path);
    out_ = file_.get();
  }
  std::ostream& Out() { return *out_; }
  void Close() {
    // errno is cleared so that only a failure of this flush or close is reported.
    errno = 0;
    out_->flush();
    if (file_) file_->close();
    // The system's reason (a full disk) is what the user can act on.
    const int reason = errno;
    // A failbit set by an earlier write also throws here, possibly with no system reason added.
    if (!*out_)
      throw TExportError("writing failed" + (path_.empty() ? std::string() : ": " + path_) +
                         (reason != 0 ? std::string(" (") + std::strerror(reason) + ")" : std::string()));
  }
  void Check() {
    if (!*out_) throw TExportError("writing failed" + (path_.empty() ? std::string() : ": " + path_));
  }

 private:
  // buffer_ is declared before file_, so it is destroyed after the stream that writes into it.
  std::vector<char> buffer_ = std::vector<char>(1 << 16);
  std::unique_ptr<std::ofstream> file_;
  std::ostream* out_ = nullptr;
  std::string path_;
};

class TTextWriter : public TExportWriter {
 public:
  TTextWriter(std::unique_ptr<TTextOutput> output, TExportOptions options)
      : output_(std::move(output)), options_(std::move(options)) {}
  void Begin(const std::vector<std::string>& titles) override {
    // The title count fixes the column count that the RTF rows use for their cell boundaries.
    columns_ = titles.size();
    WriteStart(output_->Out(), titles);
    output_->Check();
  }
  void Row(const std::vector<TExportCell>& cells) override {
    // texts_ is kept between rows so that its strings reuse their storage; each one is cleared
    // before it is filled.
    texts_.resize(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      texts_[i].clear();
      AppendExportCellText(texts_[i], cells[i], options_.Separators);
    }
    WriteRow(output_->Out(), texts_);
    ++rows_;
    // The stream is checked once every 4096 rows, so a full disk stops a long export early; Close
    // catches whatever comes later.
    if ((rows_ & 0xFFF) == 0) output_->Check();
  }
  void Finish() override {
    WriteEnd(output_->Out());
    output_->Close();
  }
  long long RowCount() const override { return rows_; }

 protected:
  virtual void WriteStart(std::ostream& out, const std::vector<std::string>& titles) = 0;
  virtual void WriteRow(std::ostream& out, const std::vector<std::string>& texts) = 0;
  virtual void WriteEnd(std::ostream& out) = 0;
  const TExportOptions& Options() const { return options_; }
  std::size_t Columns() const { return columns_; }

 private:
  std::unique_ptr<TTextOutput> output_;
  TExportOptions options_;
  std::vector<std::string> texts_;
  std::size_t columns_ = 0;
  long long rows_ = 0;
};

// Cells separated by ';', lines ended by CR LF; a cell holding the
// separator, a quote or a line break is quoted with its quotes doubled.
class TCsvWriter final : public TTextWriter {
 public:
  using TTextWriter::TTextWriter;

 private:
  void Field(const std::string& text) {
    // Quoting doubles every quote: a;b becomes "a;b", and say "hi" becomes "say ""hi""".
    if (text.find_first_of(";\"\r\n") == std::string::npos) {
      line_ += text;
      return;
    }
    line_.push_back('"');
    for (const char c : text) {
      if (c == '"') line_.push_back('"');
      line_.push_back(c);
    }
    line_.push_back('"');
  }
  // A line is put together first and written at once.
  void Line(std::ostream& out, const std::vector<std::string>& texts) {
    line_.clear();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // The ';' separator is fixed, so a locale decimal ',' in numbers needs no quoting.
      if (i) line_.push_back(';');
      Field(texts[i]);
    }
    line_ += "\r\n";
    out.write(line_.data(), static_cast<std::streamsize>(line_.size()));
  }
  void WriteStart(std::ostream& out, const std::vector<std::string>& titles) override { Line(out, titles); }
  void WriteRow(std::ostream& out, const std::vector<std::string>& texts) override { Line(out, texts); }
  void WriteEnd(std::ostream&) override {}

  std::string line_;
};

void HtmlEscaped(std::ostream& out, const std::string& text) {
  for (const char c : text) {
    switch (c) {
      case '&': out << "&amp;"; break;
      case '<': out << "&lt;"; break;
      case '>': out << "&gt;"; break;
      case '"': out << "&quot;"; break;
      case '\'': out << "&#39;"; break;
      default: out << c;
    }
  }
}

class THtmlWriter final : public TTextWriter {
 public:
  using TTextWriter::TTextWriter;

 private:
  void WriteStart(std::ostream& out, const std::vector<std::string>& titles) override {
    out << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    // The title is the target's stem; MakeExportWriter falls back to the written path only when no
    // target is set.
    HtmlEscaped(out, std::filesystem::path(Options().TargetFile).stem().string());
    out << "</title>\n</head>\n<body>\n<table border=\"1\">\n<thead>\n<tr>";
    for (const auto& title : titles) {
      out << "<th>";
      HtmlEscaped(out, title);
      out << "</th>";
    }
    out << "</tr>\n</thead>\n<tbody>\n";
  }
  void WriteRow(std::ostream& out, const std::vector<std::string>& texts) override {
    out << "<tr>";
    for (const auto& text : texts) {
      out << "<td>";
      HtmlEscaped(out, text);
      out << "</td>";
    }
    out << "</tr>\n";
  }
  void WriteEnd(std::ostream& out) override { out << "</tbody>\n</table>\n</body>\n</html>\n"; }
};

// RTF text: the control characters escaped, Latin-1 characters as the
// code page's hexadecimal escapes, anything beyond as a Unicode escape
// (UTF-8 decoded; a byte that starts no valid sequence is taken as Latin-1).
void RtfEscaped(std::ostream& out, const std::string& text) {
  const auto unicode = [&out](long code) {
    if (code > 0xFFFF) {
      code -= 0x10000;
      // U+1F600 gives 0xF600 after the subtraction, so high is 0xD83D (written -10179) and low is
      // 0xDE00 (written -8704).
      const long high = 0xD800 + (code >> 10);
      const long low = 0xDC00 + (code & 0x3FF);
      out << "\\u" << (high - 65536) << '?' << "\\u" << (low - 65536) << '?';
      return;
    }
    if (code <= 0xFF) {
      // Latin-1 is the code page's own: the hexadecimal escape every reader knows.
      static constexpr char kHex[] = "0123456789abcdef";
      // é (0xE9) is written as \'e9; a stray byte from 0x80 up also ends here, as its Latin-1
      // character.
      out << "\\'" << kHex[(code >> 4) & 0xF] << kHex[code & 0xF];
      return;
    }
    out << "\\u" << (code > 32767 ? code - 65536 : code) << '?';
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\' || c == '{' || c == '}') {
      out << '\\' << static_cast<char>(c);
    } else if (c == '\t') {
      out << "\\tab ";
    } else if (c == '\r' || c == '\n') {
      out << "\\line ";
    } else if (c < 0x80) {
      out << static_cast<char>(c);
    } else {
      // The length comes from the lead byte; a continuation byte in the lead position gives 0 and
      // counts as invalid.
      const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
      long code = length == 4 ? (c & 0x07) : length == 3 ? (c & 0x0F) : (c & 0x1F);
      // A sequence cut off by the end of the text is invalid, so no byte past the end is read.
      bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
      for (int k = 1; valid && k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((next & 0xC0) != 0x80) valid = false;
        // For é (C3 A9) this gives (0x03 << 6) | 0x29 = 0xE9.
        code = (code << 6) | (next & 0x3F);
      }
      if (valid) {
        unicode(code);
        // Skips the continuation bytes; the loop's own ++i moves past the last one.
        i += static_cast<std::size_t>(length - 1);
      } else {
        unicode(c);
      }
    }
  }
}

class TRtfWriter final : public TTextWriter {
 public:
  using TTextWriter::TTextWriter;

 private:
  void RowStart(std::ostream& out) {
    out << "\\trowd\\trgaph70\\trleft0";
    // Right cell boundaries step by 1700 twips: three columns end at 1700, 3400 and 5100.
    for (std::size_t i = 1; i <= Columns(); ++i) out << "\\clvertalc\\cellx" << i * 1700;
    out << '\n';
  }
  void WriteStart(std::ostream& out, const std::vector<std::string>& titles) override {
    // ANSI with code page 1252, Arial, and \fs18, which is 9 points in half-points.
    out << "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs18\n";
    RowStart(out);
    for (const auto& title : titles) {
      out << "\\pard\\intbl\\qc{\\b ";
      RtfEscaped(out, title);
      out << "}\\cell\n";
    }
    out << "\\row\n";
  }
  void WriteRow(std::ostream& out, const std::vector<std::string>& texts) override {
    RowStart(out);
    for (const auto& text : texts) {
      out << "\\pard\\intbl ";
      RtfEscaped(out, text);
      out << "\\cell\n";
    }
    out << "\\row\n";
  }
  // Closes the last paragraph and the document's outer group.
  void WriteEnd(std::ostream& out) override { out << "\\pard\n}\n"; }
};

// The list element around one record element per row (the header row
// first), with one field element per column: the records are built and
// printed one at a time by pugixml, which escapes their texts.
class TXmlWriter final : public TTextWriter {
 public:
  TXmlWriter(std::unique_ptr<TTextOutput> output, TExportOptions options)
      : TTextWriter(std::move(output), std::move(options)),
        listName_(CleanXmlName(Options().ListName)),
        recordName_(CleanXmlName(Options().RecordName)),
        fieldName_(CleanXmlName(Options().FieldName)) {}

 private:
  class TStreamWriter final : public pugi::xml_writer {
   public:
    explicit TStreamWriter(std::ostream& out) : out_(out) {}
    void write(const void* data, size_t size) override {
      out_.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

   private:
    std::ostream& out_;
  };

  void Record(std::ostream& out, const std::vector<std::string>& texts) {
    // A fresh document for each record keeps memory at one record's size however many rows are
    // written.
    pugi::xml_document document;
    pugi::xml_node record = document.append_child(recordName_.c_str());
    for (std::size_t k = 0; k < texts.size(); ++k) {
      // Field names are built once per column: fieldName_ followed by the index from 0, so a
      // prefix "F" gives "F0", "F1" and so on.
      if (fieldNames_.size() <= k) fieldNames_.push_back(fieldName_ + std::to_string(k));
      record.append_child(fieldNames_[k].c_str()).text().set(texts[k].c_str());
    }
    TStreamWriter writer(out);
    // Only the record node is printed, at depth 1 with two-space indent, under the list element's
    // start tag; pugixml writes no declaration for a single node.
    record.print(writer, "  ", pugi::format_indent, pugi::encoding_utf8, 1);
  }
  void WriteStart(std::ostream& out, const std::vector<std::string>& titles) override {
    // The list name was cleaned by CleanXmlName, so it can be written without escaping.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" << listName_ << ">\n";
    Record(out, titles);
  }
  void WriteRow(std::ostream& out, const std::vector<std::string>& texts) override { Record(out, texts); }
  void WriteEnd(std::ostream& out) override { out << "</" << listName_ << ">\n"; }

  std::string listName_;
  std::string recordName_;
  std::string fieldName_;
  std::vector<std::string> fieldNames_;
};

std::unique_ptr<TExportWriter> MakeTextWriter(TExportKind kind, std::unique_ptr<TTextOutput> output,
                                              TExportOptions options) {
  switch (kind) {
    case TExportKind::Csv: return std::make_unique<TCsvWriter>(std::move(output), std::move(options));
    case TExportKind::Html: return std::make_unique<THtmlWriter>(std::move(output), std::move(options));
    case TExportKind::Rtf: return std::make_unique<TRtfWriter>(std::move(output), std::move(options));
    case TExportKind::Xml: return std::make_unique<TXmlWriter>(std::move(output), std::move(options));
    case TExportKind::Spreadsheet:
    // Spreadsheets and pictures have no text writer and fall through to the throw.
    case TExportKind::Picture: break;
  }
  throw TExportError("no text writer for this kind of export");
}

}  // namespace

namespace {

// A number of 0 and more with at least `width` digits.
void AppendDigits(std::string& text, int value, int width) {
  // Only for values of 0 and more: 123 with width 4 gives "0123", 7 with width 2 gives "07", and 0
  // gives "0" before padding.
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && count < 11);
  for (int pad = count; pad < width; ++pad) text.push_back('0');
  while (count > 0) text.push_back(digits[--count]);
}

}  // namespace

void AppendExportCellText(std::string& text, const TExportCell& cell, const TExportSeparators& separators) {
  // The text may already hold other cells; the separator replacements below start from here.
  const std::size_t start = text.size();
  switch (cell.Kind) {
    case TExportCell::TKind::Empty:
      return;
    case TExportCell::TKind::Integer:
      // llround rounds halves away from zero: 2.5 gives "3" and -2.5 gives "-3".
      text += std::to_string(std::llround(cell.Value));
      return;
    case TExportCell::TKind::Number: {
      // Correctly rounded like the files' "%.2f"; beyond the buffer (values
      // of hundreds of digits) the files' own formatting serves.
      char buffer[48];
      // 3.14159 gives "3.14"; a value such as 1e50 needs more than 48 characters, so to_chars
      // fails and FormatFileNumber is used instead.
      const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, cell.Value, std::chars_format::fixed, 2);
      if (error == std::errc()) {
        text.append(buffer, end);
      } else {
        text += FormatFileNumber(cell.Value);
      }
      // With ',' as decimal separator "3.14" becomes "3,14".
      if (separators.Decimal != '.') std::replace(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), '.', separators.Decimal);
      return;
    }
    case TExportCell::TKind::Date: {
      // DD.MM.YYYY as FormatDate writes it, without its formatting machinery.
      const TDateTimeParts parts = DecodeDateTime(cell.Value);
      // The digit path covers only years 0 to 9999; other dates are left to FormatDate.
      if (parts.year < 0 || parts.year > 9999) {
        text += FormatDate(cell.Value);
      } else {
        AppendDigits(text, parts.day, 2);
        text.push_back('.');
        AppendDigits(text, parts.month, 2);
        text.push_back('.');
        AppendDigits(text, parts.year, 4);
      }
      // The date separator replaces the dots in FormatDate's output too.
      if (separators.Date != '.') std::replace(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), '.', separators.Date);
      return;
    }
    case TExportCell::TKind::Time: {
      // hh:mm:ss as FormatTime writes it.
      const TDateTimeParts parts = DecodeDateTime(cell.Value);
      AppendDigits(text, parts.hour, 2);
      // The time separator is written directly, so no replacement pass is needed.
      text.push_back(separators.Time);
      AppendDigits(text, parts.minute, 2);
      text.push_back(separators.Time);
      AppendDigits(text, parts.second, 2);
      return;
    }
    case TExportCell::TKind::Text:
      text += cell.Text;
      return;
  }
}

std::string ExportCellText(const TExportCell& cell, const TExportSeparators& separators) {
  std::string text;
  AppendExportCellText(text, cell, separators);
  return text;
}

std::unique_ptr<TExportWriter> MakeExportWriter(TExportKind kind, const std::string& path, TExportOptions options) {
  // The target name falls back to the written path, which the HTML title then uses.
  if (options.TargetFile.empty()) options.TargetFile = path;
  if (kind == TExportKind::Spreadsheet) return MakeXlsxExportWriter(path, std::move(options));
  if (kind == TExportKind::Picture) throw TExportError("pictures are drawn by the chart, not written from rows");
  // TTextOutput throws when the file cannot be created, so no writer exists in that case.
  return MakeTextWriter(kind, std::make_unique<TTextOutput>(path), std::move(options));
}

std::unique_ptr<TExportWriter> MakeExportStreamWriter(TExportKind kind, std::ostream& out, TExportOptions options) {
  // Close on this writer flushes and checks the caller's stream but never closes it; spreadsheets
  // and pictures throw.
  return MakeTextWriter(kind, std::make_unique<TTextOutput>(out), std::move(options));
}

}  // namespace quorta::core
