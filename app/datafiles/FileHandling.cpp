/*
 * Reads, writes and rewrites TAB-separated data files. BuildHeader lays out the keyed header lines
 * from a device list, CreateDataFile writes them and keeps the open stream in the TFileDataRec,
 * and AppendRecord adds one line per sample. CloseDataFile and SaveDataFileAs rebuild the whole
 * text through RewrittenContent to carry changed row comments, the record count, the measuring
 * points and the comment. Reading starts at RecogniseFileKind, which picks the kind from the first
 * single-field line; one reader per kind fills a temporary device list that reaches the caller's
 * list only on success. The TFileDataRec is the state shared by these calls: its Stream,
 * FirstDataLine, ColumnCount and Separator, set by one call, are relied on by later ones.
 */
#include "datafiles/FileHandling.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "datafiles/DataLine.h"
#include "datafiles/HeaderRecord.h"
#include "datafiles/RecordingXml.h"
#include "devices/DeviceList.h"
#include "devices/DmbDevice.h"
#include "devices/PxTcpDevice.h"
#include "devices/QlxDevice.h"
#include "devices/QlxTcpDevice.h"
#include "devices/QlxTpDevice.h"
#include "linkcommon/Cp1252.h"
#include "linkcommon/LinkText.h"
#include "platform/NumberText.h"

namespace quorta::inline core {
namespace {

// Every line is ended by CR LF, and CreateDataFile finds the first data line by counting the CRs
// of the header, so header lines must be joined with exactly this.
constexpr std::string_view kCrLf = "\r\n";

// A field of a TAB-separated line: TAB, CR and LF inside it become blanks.
std::string FieldText(std::string_view text) {
  std::string field(text);
  // A TAB inside a value would shift every later column of the line, and a CR or LF would split
  // the line in two.
  std::replace_if(field.begin(), field.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
  return field;
}

// Each value is cleaned by FieldText and put after a TAB; the key is kept as given, and the whole
// line is then trimmed at both ends.
std::string KeyedLine(std::string_view key, const std::vector<std::string>& values) {
  std::string line(key);
  for (const auto& value : values) {
    line.push_back('\t');
    line += FieldText(value);
  }
  return std::string(linkcommon::Trim(line));
}

// Each device's measuring point followed by TAB.
std::string MeasPointsText(const TDeviceList& devices) {
  std::string text;
  for (int d = 0; d < devices.Count(); ++d) {
    text += FieldText(devices.Get(d)->GetMeasPoint());
    text.push_back('\t');
  }
  return text;
}

// In the State layout a device has a State column when the record has states
// or the device has no channels.
bool HasStateColumn(const TFileDataRec& rec, const TAbstractDevice& device) {
  return rec.StatesLayout && (rec.HasStates || device.GetChannelCount() == 0);
}

// The sensor ID is upper-cased first, so the prefixes match whatever case the ID is stored in.
bool HidesFirstColumnByFamily(const TAbstractDevice& device) {
  const std::string id = UpperAscii(device.GetSensorID());
  for (const std::string_view prefix : {"PX5", "OQD", "LU4", "OQC", "LU6"}) {
    if (id.starts_with(prefix)) return true;
  }
  return false;
}

// Only with sub-times is a value channel hidden: channel 0 always, and channel 1 as well when the
// record has states. For example, with HasSubTimes and HasStates, channels 0 and 1 are hidden and
// channel 2 is shown.
bool ValueChannelHidden(const TFileDataRec& rec, int channel) {
  return rec.HasSubTimes && (channel == 0 || (rec.HasStates && channel == 1));
}

// The gateway bus address is added as a letter only for a TCP device and only when it is a
// printable ASCII code above blank: bus 65 gives "<address>, A". DevicesFromHeader reads the
// letter back from after the comma.
std::string AddressField(const TAbstractDevice& device) {
  std::string text = device.GetAddressText();
  if (const auto* tcp = dynamic_cast<const TQLXTCPDevice*>(&device)) {
    const std::uint32_t bus = tcp->GetGatewayBusAddress();
    if (bus > ' ' && bus < 127) {
      text += ", ";
      text.push_back(static_cast<char>(bus));
    }
  }
  return text;
}

// Readers clear all three flags before setting the one that applies; RewriteFile and
// SaveDataFileAs refuse a record with any of them set.
void ClearKindFlags(TFileDataRec& rec) {
  rec.IsXmlFile = false;
  rec.IsDudFile = false;
  rec.IsTembicFile = false;
}

// Which row a data line holds, asked for the lines in increasing order.
class TRowCursor {
 public:
  // rowLines_ is held by reference, so the TRowLines must outlive the cursor.
  TRowCursor(const TRowLines& rowLines, std::size_t firstData) : rowLines_(rowLines), firstData_(firstData) {}
  // The row of line j (at or after the first data line), or SIZE_MAX for a
  // line that is no row.
  std::size_t RowOfLine(std::size_t j) {
    if (rowLines_.empty()) return j - firstData_;
    while (next_ < rowLines_.size() && static_cast<std::size_t>(rowLines_[next_]) < j) ++next_;
    return next_ < rowLines_.size() && static_cast<std::size_t>(rowLines_[next_]) == j ? next_ : SIZE_MAX;
  }

 private:
  const TRowLines& rowLines_;
  std::size_t firstData_;
  std::size_t next_ = 0;
};

// The header's lines are joined by CR LF without a trailing one, so this count is the header's
// line count minus one.
std::size_t CountCarriageReturns(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r'));
}

// The texts of an own header's keyed lines, by key.
struct TOwnHeaderLists {
  // Stays -1 when no DeviceCount line is found, and ReadOwnHeader then refuses the header. The
  // views point into the file lines' text, so the lists must not outlive the TFileLines they were
  // read from.
  int DeviceCount = -1;
  std::vector<std::string_view> Names, SerNumbers, MeasPoints, Ports, Addresses, Baudrates, Protocols,
      ChannelCounts, Channels, LowerRanges, UpperRanges, Hiddens, Units;
  std::vector<std::string_view> ColumnNames;
};

// Drops the key field; a line that holds only its key gives an empty list.
std::vector<std::string_view> ValuesAfterKey(const std::vector<std::string_view>& fields) {
  return fields.size() > 1 ? std::vector<std::string_view>(fields.begin() + 1, fields.end())
                           : std::vector<std::string_view>();
}

// Text that does not parse, or that lies outside the int range, gives the fallback instead of a
// truncated value.
int IntegerOr(std::string_view text, int fallback) {
  const auto value = ParseIntegerText(linkcommon::Trim(text));
  if (!value || *value < INT32_MIN || *value > INT32_MAX) return fallback;
  return static_cast<int>(*value);
}

// A list shorter than the index reads as an empty field, so a header line with fewer entries than
// devices or columns does not fail here.
std::string_view FieldAt(const std::vector<std::string_view>& fields, std::size_t index) {
  return index < fields.size() ? fields[index] : std::string_view();
}

// Always taking index 0 keeps the devices in their original order.
void MoveDevices(TDeviceList& from, TDeviceList& to) {
  while (from.Count() > 0) to.Add(from.Extract(0));
}

}  // namespace

void TFileDataRec::Reset() { *this = TFileDataRec{}; }

// An interval between -1 and 0 passes this test; BuildHeader then clamps it to 0.
bool TFileDataRec::IsValid() const { return RecordCount >= 0 && Interval > -1 && !FileName.empty(); }

std::string FormatFileNumber(double value) { return FormatNumberText(value); }

// Unlike FieldText, which puts blanks in their place, the breaks and TABs are removed: "a\tb"
// becomes "ab".
std::string CleanComment(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (const char c : text) {
    if (c != '\r' && c != '\n' && c != '\t') clean.push_back(c);
  }
  return clean;
}

// Either callback may be empty. An empty hidden test is not asked, and an empty change question
// makes RewriteFile refuse a protected file.
TQuorta_Datafile::TQuorta_Datafile(THiddenColumnTest hiddenTest, TChangeProtectedQuestion askChangeProtected)
    : hiddenTest_(std::move(hiddenTest)), askChangeProtected_(std::move(askChangeProtected)) {}

// Returns an empty text for an empty device list or an invalid record, which CreateDataFile treats
// as failure. It also sets rec.ColumnCount and clamps a negative Interval, so it changes the
// record even though the method is const.
std::string TQuorta_Datafile::BuildHeader(TFileDataRec& rec, const TDeviceList& devices,
                                          std::string_view title) const {
  if (devices.Count() == 0 || !rec.IsValid()) return {};
  if (rec.Interval < 0) rec.Interval = 0;

  std::vector<std::string> index, names, serials, points, ports, addresses, baudrates, protocols, counts;
  std::vector<std::string> channels, lowers, uppers, hiddens, units, columnNames;
  // Each call appends one entry to every per-column list, so all six stay aligned by column index.
  const auto addColumn = [&](int number, std::string lower, std::string upper, bool hidden, std::string unit,
                             std::string name) {
    channels.push_back(std::to_string(number));
    lowers.push_back(std::move(lower));
    uppers.push_back(std::move(upper));
    hiddens.push_back(hidden ? "1" : "0");
    units.push_back(std::move(unit));
    columnNames.push_back(std::move(name));
  };

  for (int d = 0; d < devices.Count(); ++d) {
    const TAbstractDevice& device = *devices.Get(d);
    index.push_back(std::to_string(d));
    names.push_back(device.GetSensorID());
    serials.push_back(device.GetSerialText());
    points.push_back(device.GetMeasPoint());
    ports.push_back(std::to_string(device.GetPort()));
    addresses.push_back(AddressField(device));
    baudrates.push_back(std::to_string(device.GetBaudrate()));
    protocols.push_back(std::to_string(device.GetProtocol() & kProtocolMask));

    const int channelCount = device.GetChannelCount();
    const bool stateColumn = HasStateColumn(rec, device);
    // The announced count includes the State column: a device with 2 channels and a State column
    // announces 3.
    counts.push_back(std::to_string(channelCount + (stateColumn ? 1 : 0)));
    // The state is a 16-bit integer code: its range is written as integers.
    if (stateColumn) addColumn(0, "-32768", "32767", true, "", "State");
    // The family rule applies only outside the State layout and only when the record has states;
    // it then hides the first channel alone.
    const bool familyHidesFirst = !rec.StatesLayout && HidesFirstColumnByFamily(device) && rec.HasStates;
    for (int c = 0; c < channelCount; ++c) {
      const TDeviceChannel& channel = *device.GetChannel(c);
      // Otherwise ValueChannelHidden decides, with the channel index counted without the State
      // column.
      const bool hidden = familyHidesFirst ? c == 0 : ValueChannelHidden(rec, c);
      addColumn(c + (stateColumn ? 1 : 0), FormatFileNumber(channel.LowerRange()),
                FormatFileNumber(channel.UpperRange()), hidden, channel.Unit(), channel.Name());
    }
  }
  // One or two time columns, then the value columns, plus one for the row comment. With timestamps
  // and 3 value columns this gives 2 + 3 + 1 = 6, and RewrittenContent keeps the first 5 fields
  // before a new comment.
  rec.ColumnCount = (rec.HasTimeStamps ? 2 : 1) + static_cast<std::int32_t>(columnNames.size()) + 1;

  std::vector<std::string> lines;
  lines.push_back(std::string(title) + " Data File");
  lines.emplace_back();
  lines.push_back("Start\t" + FormatDateTimeText(rec.StartTime));
  lines.push_back("RecordCount\t" + std::to_string(rec.RecordCount));
  // Interval is held in milliseconds and written in seconds, so 1500 is written as 1.5;
  // ReadOwnHeader multiplies it back by 1000.
  lines.push_back("Interval\t" + FormatFileNumber(rec.Interval / 1000.0));
  lines.push_back("DeviceCount\t" + std::to_string(devices.Count()));
  lines.emplace_back();
  lines.push_back(KeyedLine("Device", index));
  lines.push_back(KeyedLine("Name", names));
  lines.push_back(KeyedLine("SerNumber", serials));
  lines.push_back(KeyedLine("MeasPoint", points));
  lines.push_back(KeyedLine("Port", ports));
  lines.push_back(KeyedLine("Address", addresses));
  lines.push_back(KeyedLine("Baudrate", baudrates));
  lines.push_back(KeyedLine("Protocol", protocols));
  lines.push_back(KeyedLine("ChannelCount", counts));
  lines.emplace_back();
  lines.push_back(KeyedLine("Channel", channels));
  lines.push_back(KeyedLine("LowerRange", lowers));
  lines.push_back(KeyedLine("UpperRange", uppers));
  lines.push_back(KeyedLine("Hidden", hiddens));
  lines.push_back(KeyedLine("Unit", units));
  lines.emplace_back();
  // The comment is cleaned so that it stays on one line and in one field.
  lines.push_back(std::string(linkcommon::Trim("Comment\t" + CleanComment(rec.Comment))));
  lines.emplace_back();
  lines.push_back("*Data*");
  std::vector<std::string> columnLine;
  if (rec.HasTimeStamps) {
    columnLine = {"Date", "Time"};
  } else {
    columnLine = {"No."};
  }
  columnLine.insert(columnLine.end(), columnNames.begin(), columnNames.end());
  // The column line is keyed by its first title, "Date" or "No.", which is what ReadOwnHeader
  // looks for to end the header.
  lines.push_back(KeyedLine(columnLine.front(), {columnLine.begin() + 1, columnLine.end()}));

  std::string header;
  // No CR LF follows the last line here; AppendLine adds it when the header is written.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) header += kCrLf;
    header += lines[i];
  }
  return header;
}

// Returns 0 on success and 1 on any failure, in which case the record holds no stream.
int TQuorta_Datafile::CreateDataFile(TFileDataRec& rec, const TDeviceList& devices, std::string_view title,
                                     TNewDataFile where) const {
  try {
    const std::string header = BuildHeader(rec, devices, title);
    if (header.empty()) return 1;
    rec.FileKind = std::string(title) + " Data File";
    rec.Header = header;
    ClearKindFlags(rec);
    rec.SavedComment = rec.Comment;
    rec.MeasPoints = MeasPointsText(devices);
    rec.SavedMeasPoints = rec.MeasPoints;
    rec.FirstDataLine = static_cast<std::int32_t>(CountCarriageReturns(header) + 1);
    // Any stream the record still holds is closed before the new file is opened.
    ReleaseFile(rec);
    // BesideName builds the file as a replacement that only takes the name when the caller commits
    // it, as SaveDataFileAs does; otherwise the file is created directly under its name.
    std::shared_ptr<TDataFileStream> stream = where == TNewDataFile::BesideName
                                                  ? TDataFileStream::CreateReplacement(rec.FileName)
                                                  : TDataFileStream::Create(rec.FileName);
    if (!stream) return 1;
    rec.Stream = std::move(stream);
    // Flushing right away puts a complete header on disk even before the first record.
    if (AppendLine(rec, header) != 0 || !rec.Stream->Flush()) {
      ReleaseFile(rec);
      return 1;
    }
    return 0;
  } catch (const std::exception&) {
    ReleaseFile(rec);
    return 1;
  }
}

// Writes one line of the devices' current values, in the column order BuildHeader laid out: for
// each device, its state if it has a State column, then each channel. The device list must
// therefore match the one the header was built from. Without timestamps the row number is
// rec.RecordCount.
int TQuorta_Datafile::AppendRecord(TFileDataRec& rec, const TDeviceList& devices) const {
  if (!rec.Stream || !rec.Stream->IsOpen() || !rec.IsValid()) return 1;
  std::string line;
  if (rec.HasTimeStamps) {
    line = FormatDate(rec.LastTime) + '\t' + FormatTime(rec.LastTime);
  } else {
    line = std::to_string(rec.RecordCount);
  }
  for (int d = 0; d < devices.Count(); ++d) {
    const TAbstractDevice& device = *devices.Get(d);
    if (HasStateColumn(rec, device)) {
      line.push_back('\t');
      line += FormatFileNumber(device.GetStateCode());
    }
    for (int c = 0; c < device.GetChannelCount(); ++c) {
      line.push_back('\t');
      line += FormatFileNumber(device.GetChannelValue(c));
    }
  }
  if (AppendLine(rec, line) != 0) return 1;
  // Each record is flushed as it is written, so a crash loses at most the line being written.
  return rec.Stream->Flush() ? 0 : 1;
}

int TQuorta_Datafile::AppendLine(TFileDataRec& rec, std::string_view text) const {
  if (!rec.Stream || !rec.Stream->IsOpen()) return 1;
  // The text is trimmed and converted from UTF-8 to CP1252, the encoding every file line is stored
  // in.
  std::string bytes = linkcommon::Utf8ToCp1252(linkcommon::Trim(text));
  bytes += kCrLf;
  return rec.Stream->Append(bytes) ? 0 : 1;
}

int TQuorta_Datafile::RewriteFile(TFileDataRec& rec, const TDeviceList& devices, TCommentArray& savedComments,
                                  const TCommentArray& comments, const TRowLines& rowLines) const {
  // Only own files are rewritten: the foreign kinds have another layout.
  if (!rec.Stream || !rec.Stream->IsOpen() || rec.IsXmlFile || rec.IsDudFile || rec.IsTembicFile) return 1;
  try {
    // For a protected file the callback is asked; without a callback, or on a no, nothing is
    // written and 1 is returned.
    if (!rec.Stream->MayChange()) {
      if (!askChangeProtected_ || !askChangeProtected_(rec.FileName)) return 1;
      rec.Stream->AllowWriteProtected();
    }
    TRewrite rewrite;
    // The whole new text is built in memory first, so a failure while reading or building leaves
    // the file untouched.
    if (!RewrittenContent(*rec.Stream, rec, devices, savedComments, comments, rowLines, rewrite)) return 1;
    if (!rec.Stream->ReplaceContent(rewrite.Content)) return 1;
    // The saved states are taken over only after the content was replaced, so a failed replace
    // keeps the changes marked as unsaved.
    TakeOverRewrite(rewrite, rec, savedComments, comments);
    // The content is now TAB-separated, whatever separator it was read with.
    rec.Separator = '\t';
    return 0;
  } catch (const std::exception&) {
    return 1;
  }
}

// Reads every line of source and builds the new text into rewrite.Content, recording in rewrite
// what TakeOverRewrite must mark as saved. Lines before FirstDataLine are header lines, of which
// RecordCount, MeasPoint and Comment are rebuilt from the record; lines after it are rows, rebuilt
// only where the comment changed.
bool TQuorta_Datafile::RewrittenContent(TDataFileStream& source, const TFileDataRec& rec, const TDeviceList& devices,
                                        const TCommentArray& savedComments, const TCommentArray& comments,
                                        const TRowLines& rowLines, TRewrite& rewrite) const {
  TFileLines lines;
  if (!source.ReadLines(lines)) return false;
  // Without a known first data line every line is treated as a header line and no row is touched.
  const std::size_t firstData = rec.FirstDataLine > 0 ? static_cast<std::size_t>(rec.FirstDataLine) : lines.Count();
  TRowCursor rows(rowLines, firstData);
  rewrite = {};
  std::string& content = rewrite.Content;
  // The extra room is for comments that grow.
  content.reserve(lines.Text().size() + 1024);
  for (std::size_t j = 0; j < lines.Count(); ++j) {
    std::string line = linkcommon::AnyTextToUtf8(lines.Line(j));
    // Files that were read with ';' become TAB-separated; a TAB file keeps
    // the ';' of its comments.
    if (rec.Separator == ';' || UsesSemicolons(line)) std::replace(line.begin(), line.end(), ';', '\t');
    std::string out;
    if (j >= firstData) {
      const std::size_t i = rows.RowOfLine(j);
      // A row is rebuilt only when both comment arrays reach it and its comment differs from the
      // saved one; all other lines are copied after trimming.
      if (i < savedComments.size() && i < comments.size() && savedComments[i] != comments[i]) {
        TFieldCursor fields(line, '\t', '\t');
        // The first ColumnCount - 1 fields are kept and the old comment is dropped: with
        // ColumnCount 6, five fields are kept and the new comment becomes the sixth.
        const int keep = std::max(rec.ColumnCount - 1, 0);
        for (int k = 0; k < keep; ++k) {
          if (k > 0) out.push_back('\t');
          out += fields.Next();
        }
        out.push_back('\t');
        out += CleanComment(comments[i]);
        out = std::string(linkcommon::Trim(out));
        // Recorded so that TakeOverRewrite marks only these rows as saved.
        rewrite.CommentRows.push_back(i);
      } else {
        out = std::string(linkcommon::Trim(line));
      }
    } else {
      // A header line is recognised by its first field, its key.
      const std::string_view key = linkcommon::Trim(TFieldCursor(line, '\t', '\t').Next());
      if (key == "RecordCount") {
        // The file may have announced another count at creation; the current count from the record
        // replaces it.
        out = "RecordCount\t" + std::to_string(rec.RecordCount);
      } else if (key == "MeasPoint") {
        rewrite.MeasPoints = MeasPointsText(devices);
        out = std::string(linkcommon::Trim("MeasPoint\t" + *rewrite.MeasPoints));
      } else if (key == "Comment") {
        out = std::string(linkcommon::Trim("Comment\t" + CleanComment(rec.Comment)));
        rewrite.CommentWritten = true;
      } else {
        out = std::string(linkcommon::Trim(line));
      }
    }
    content += linkcommon::Utf8ToCp1252(out);
    content += kCrLf;
  }
  return true;
}

// Called only after the new content has been stored, so the saved copies change only once they
// match the file.
void TQuorta_Datafile::TakeOverRewrite(const TRewrite& rewrite, TFileDataRec& rec, TCommentArray& savedComments,
                                       const TCommentArray& comments) {
  for (const std::size_t i : rewrite.CommentRows) savedComments[i] = comments[i];
  if (rewrite.MeasPoints) rec.MeasPoints = rec.SavedMeasPoints = *rewrite.MeasPoints;
  if (rewrite.CommentWritten) rec.SavedComment = rec.Comment;
}

int TQuorta_Datafile::CloseDataFile(TFileDataRec& rec, const TDeviceList& devices, TCommentArray& savedComments,
                                    const TCommentArray& comments, bool rewrite, const TRowLines& rowLines) const {
  // A rewrite that fails (a full disk) leaves the file as it was; it is
  // closed all the same, or it would stay locked for every other reader.
  const bool rewritten = !rewrite || RewriteFile(rec, devices, savedComments, comments, rowLines) == 0;
  // A record without a stream counts as flushed.
  const bool flushed = !rec.Stream || rec.Stream->Close();
  rec.Stream.reset();
  return rewritten && flushed ? 0 : 1;
}

int TQuorta_Datafile::SaveDataFileAs(TFileDataRec& rec, const TDeviceList& devices, TCommentArray& savedComments,
                                     const TCommentArray& comments, std::string_view title, const std::string& newName,
                                     const TRowLines& rowLines, TExistingTarget existing) const {
  // Every failure leaves its reason in errno for the caller's message.
  const auto failed = [](int reason) {
    // A reason of 0 is turned into EIO, so errno always holds some error after a failure.
    errno = reason != 0 ? reason : EIO;
    return 1;
  };
  try {
    std::error_code error;
    // An existing file is rewritten into the new name with its rows; without one, a new file
    // holding only the header is created.
    if (!rec.FileName.empty() && std::filesystem::is_regular_file(rec.FileName, error)) {
      // Only own files are rewritten: the foreign kinds have another layout.
      if (rec.IsXmlFile || rec.IsDudFile || rec.IsTembicFile) return failed(EINVAL);
      if (existing == TExistingTarget::Keep && std::filesystem::exists(newName, error)) return failed(EEXIST);
      // The open stream is read if there is one; otherwise the old file is opened just to be read.
      std::shared_ptr<TDataFileStream> source = rec.Stream ? rec.Stream : TDataFileStream::Open(rec.FileName);
      if (!source) return failed(errno);
      TRewrite rewrite;
      if (!RewrittenContent(*source, rec, devices, savedComments, comments, rowLines, rewrite)) {
        return failed(source->LastError());
      }
      // The new file is the user's: a protection of the old one does not
      // carry over to it.
      errno = 0;
      // The content goes to a replacement that only takes the new name on CommitReplacement, so a
      // failed write leaves any existing file of that name as it was.
      std::shared_ptr<TDataFileStream> target = TDataFileStream::CreateReplacement(newName);
      if (!target) return failed(errno);
      if (!target->Append(rewrite.Content) || !target->CommitReplacement()) return failed(target->LastError());
      TakeOverRewrite(rewrite, rec, savedComments, comments);
      // The old file is released and the record then refers to the new file, which stays open for
      // further records.
      ReleaseFile(rec);
      rec.FileName = newName;
      rec.Stream = std::move(target);
      rec.Separator = '\t';
      return 0;
    }
    // No existing file to copy: a header-only file is created under the new name.
    if (existing == TExistingTarget::Keep && std::filesystem::exists(newName, error)) return failed(EEXIST);
    rec.FileName = newName;
    errno = 0;
    // Without a stream CreateDataFile failed before opening one, and its errno is passed on.
    if (CreateDataFile(rec, devices, title, TNewDataFile::BesideName) != 0 || !rec.Stream->CommitReplacement()) {
      return failed(rec.Stream ? rec.Stream->LastError() : errno);
    }
    return 0;
  } catch (const std::exception&) {
    return failed(EIO);
  }
}

// The result of Close is ignored here, unlike in CloseDataFile.
void TQuorta_Datafile::ReleaseFile(TFileDataRec& rec) {
  if (rec.Stream) rec.Stream->Close();
  rec.Stream.reset();
}

namespace {
// Every kind names itself in its first lines. Looking no further keeps a
// file that is no data file at all (a disk image, gigabytes without a line
// break) from being copied into a title.
constexpr std::size_t kTitleSearchBytes = 64 * 1024;
}  // namespace

bool BeginsLikeADataFile(const std::string& path) {
  // A line that starts within the searched bytes is looked at for as many
  // bytes again.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // At most twice kTitleSearchBytes (128 KiB) are read, whatever the size of the file.
  std::string head(2 * kTitleSearchBytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A shorter file leaves only the bytes that were read.
  head.resize(static_cast<std::size_t>(in.gcount()));
  TDataFileKind kind = TDataFileKind::Own;
  return !RecogniseFileKind(TFileLines::FromText(std::move(head)), kind).empty();
}

// The title is the first line, within the searched bytes, whose first field is non-empty and after
// which only blanks follow. A line containing the Dud column heading settles the kind at once;
// otherwise the kind comes from words in the title, and Own is left when none is found. An empty
// result means the text is no recognised data file.
std::string RecogniseFileKind(const TFileLines& lines, TDataFileKind& kind) {
  kind = TDataFileKind::Own;
  std::string title;
  const char* const begin = lines.Text().data();
  for (std::size_t j = 0; j < lines.Count(); ++j) {
    const std::string_view whole = lines.Line(j);
    // The position of the line within the whole text decides: a line starting at or past 64 KiB
    // ends the search.
    if (static_cast<std::size_t>(whole.data() - begin) >= kTitleSearchBytes) break;
    // Longer lines are cut, so one huge line cannot become a huge title.
    const std::string_view line = whole.substr(0, kTitleSearchBytes);
    if (line.find("Record,Date,UTC Time") != std::string_view::npos) {
      kind = TDataFileKind::Dud;
      return "DORODA VOR";
    }
    TFieldCursor fields(line, '\t', ';');
    const std::string_view first = linkcommon::Trim(fields.Next());
    const bool restEmpty = linkcommon::Trim(fields.Rest()).empty();
    if (restEmpty && !first.empty()) {
      title = linkcommon::AnyTextToUtf8(first);
      break;
    }
  }
  if (title.empty()) return title;
  // The words are looked for case-insensitively anywhere in the title, in this order, so the first
  // match wins.
  if (ContainsNoCase(title, "Ruroro Radevezodi")) {
    kind = TDataFileKind::Xml;
  } else if (ContainsNoCase(title, "TEMBIC")) {
    kind = TDataFileKind::Tembic;
  } else if (ContainsNoCase(title, "DORODA VOR")) {
    kind = TDataFileKind::Dud;
  }
  return title;
}

int TQuorta_Datafile::ReadHeader(TFileDataRec& rec, TDeviceList& devices, TFileLines& lines) const {
  try {
    // Releasing first means that a failed read leaves the record without a stream.
    ReleaseFile(rec);
    // The quick look at the start avoids reading a large file that is no data file.
    if (!BeginsLikeADataFile(rec.FileName)) return 1;
    std::shared_ptr<TDataFileStream> stream = TDataFileStream::Open(rec.FileName);
    if (!stream) return 1;
    if (!stream->ReadLines(lines)) return 1;
    if (ReadHeaderFromLines(rec, devices, lines) != 0) return 1;
    // The stream stays open in the record only when the header was read successfully.
    rec.Stream = std::move(stream);
    return 0;
  } catch (const std::exception&) {
    return 1;
  }
}

int TQuorta_Datafile::ReadHeaderFromLines(TFileDataRec& rec, TDeviceList& devices, const TFileLines& lines) const {
  try {
    TDataFileKind kind = TDataFileKind::Own;
    const std::string title = RecogniseFileKind(lines, kind);
    if (title.empty()) return 1;
    rec.FileKind = title;
    ClearKindFlags(rec);
    // Devices are gathered in a list of their own, so the caller's list is left unchanged when
    // reading fails.
    TDeviceList found;
    int result = 1;
    switch (kind) {
      case TDataFileKind::Xml:
        rec.IsXmlFile = true;
        result = ReadXmlHeader(rec, found, lines);
        break;
      case TDataFileKind::Tembic:
        rec.IsTembicFile = true;
        result = ReadTembicHeader(rec, found, lines);
        break;
      case TDataFileKind::Dud:
        rec.IsDudFile = true;
        result = ReadDudHeader(rec, found, lines);
        break;
      case TDataFileKind::Own:
        result = ReadOwnHeader(rec, found, lines);
        break;
    }
    // A header that names no device counts as a failure as well.
    if (result != 0 || found.Count() == 0) return 1;
    MoveDevices(found, devices);
    return 0;
  } catch (const std::exception&) {
    return 1;
  }
}

int TQuorta_Datafile::ReadXmlHeader(TFileDataRec& rec, TDeviceList& devices, const TFileLines& lines) const {
  TRecordingHeader header;
  std::string error;
  if (!ReadRecordingHeader(lines.Text(), header, error)) return 1;
  std::vector<THeaderChannel> channels;
  for (const auto& channel : header.Channels) {
    THeaderChannel described;
    described.Name = channel.Name;
    described.Unit = channel.Unit;
    described.Decimals = channel.Decimals;
    channels.push_back(std::move(described));
  }
  // The serial text is "-", as the recording holds no serial number.
  TQLXGeneralSensorInfoRec info = MakeQlxRecord("-", channels);
  // The recording states raw ranges and the data size of each channel.
  for (std::size_t c = 0; c < header.Channels.size() && c < info.Channels.size(); ++c) {
    TChannelInfoRec& channel = info.Channels[c];
    channel.DataSize = header.Channels[c].DataSize;
    channel.LowerRange = channel.EditLowerRange = header.Channels[c].LowerRange;
    channel.UpperRange = channel.EditUpperRange = header.Channels[c].UpperRange;
  }
  // Ranges and data sizes come straight from the recording, so the record is checked only after
  // they are set.
  if (CheckQLXFullInfo(info) != fiValid) return 1;
  rec.RecordCount = header.RecordCount;
  rec.HasMinMaxValues = header.HasMinMaxValues;
  rec.HasStates = header.HasStates;
  rec.HasTimeStamps = header.HasTimeStamps;
  rec.HasSubTimes = header.HasSubTimes;
  rec.TimeStampHasDate = header.TimeStampHasDate;
  rec.Interval = header.Interval;
  rec.Comment = header.Comment;
  rec.SavedComment = header.Comment;
  rec.StartTime = header.StartTime;
  // The device is built on port 0 with 9600 baud and bus '+'.
  auto device = std::make_unique<TQLXDevice>(0, info, header.SensorId, 9600, static_cast<std::uint32_t>('+'));
  device->SetMeasPoint("");
  devices.Add(std::move(device));
  // RewrittenContent would read 0 as every line being header; the rewrite paths refuse the Xml
  // kind before reaching it.
  rec.FirstDataLine = 0;
  return 0;
}

namespace {

// Builds the devices an own header describes; false on the first device that
// cannot be built.
bool DevicesFromHeader(const TOwnHeaderLists& lists, const THiddenColumnTest& hiddenTest, TDeviceList& devices) {
  // column runs on across devices: each device takes the next channelCount entries of the column
  // lists.
  std::size_t column = 0;
  int skippedColumns = 0;  // columns of devices that could not be named, kept in the next mask
  for (int d = 0; d < lists.DeviceCount; ++d) {
    const auto at = static_cast<std::size_t>(d);
    const int protocol = IntegerOr(FieldAt(lists.Protocols, at), 0);
    const int baudrate = IntegerOr(FieldAt(lists.Baudrates, at), 9600);
    const int port = IntegerOr(FieldAt(lists.Ports, at), 0);
    const std::string name = HeaderText(lists.Names, at);
    const std::string addressText = HeaderText(lists.Addresses, at);

    int channelCount = IntegerOr(FieldAt(lists.ChannelCounts, at), 0);
    // With a single device the Channel line may list more channels than ChannelCount, and the
    // larger number is taken.
    if (lists.DeviceCount == 1) channelCount = std::max(channelCount, static_cast<int>(lists.Channels.size()));
    // Fails when a device claims more columns than the column line has left.
    if (channelCount < 0 || column + static_cast<std::size_t>(channelCount) > lists.ColumnNames.size()) return false;

    // The mask begins with "1\t" for each skipped column of left-out devices before it: two
    // skipped columns give "1\t1\t".
    std::string mask(static_cast<std::size_t>(skippedColumns) * 2, '\t');
    for (int k = 0; k < skippedColumns; ++k) mask[static_cast<std::size_t>(k) * 2] = '1';
    std::vector<THeaderChannel> channels;
    for (int c = 0; c < channelCount; ++c, ++column) {
      THeaderChannel channel;
      channel.Name = HeaderText(lists.ColumnNames, column);
      channel.Unit = HeaderText(lists.Units, column);
      channel.Lower = ReadNumberText(linkcommon::Trim(FieldAt(lists.LowerRanges, column)));
      channel.Upper = ReadNumberText(linkcommon::Trim(FieldAt(lists.UpperRanges, column)));
      // A channel is hidden by a Hidden entry of "1" or by the hidden test; it still gets its mask
      // entry but is not built into the device.
      const bool hidden = linkcommon::Trim(FieldAt(lists.Hiddens, column)) == "1" ||
                          (hiddenTest && hiddenTest(name, channel.Name));
      mask += hidden ? "1\t" : "0\t";
      if (!hidden) channels.push_back(std::move(channel));
    }
    if (protocol < 0 || protocol > 4) {
      // A device of an unknown protocol is left out; its columns are skipped
      // through the next device's mask.
      skippedColumns += channelCount;
      continue;
    }
    skippedColumns = 0;
    // Checked only for devices of a known protocol; a nameless one ends the whole read.
    if (name.empty()) return false;

    std::unique_ptr<TAbstractDevice> device;
    const std::string serial = HeaderText(lists.SerNumbers, at);
    if (protocol == pnQLX || protocol == pnKTP || protocol == pnQLXTCP) {
      const TQLXGeneralSensorInfoRec record = MakeQlxRecord(serial, channels);
      if (CheckQLXFullInfo(record) != fiValid) return false;
      if (protocol == pnQLX) {
        // The bus is the first character of the address text, '+' when it is empty.
        const std::uint32_t bus = addressText.empty() ? '+' : static_cast<unsigned char>(addressText[0]);
        device = std::make_unique<TQLXDevice>(port, record, name, baudrate, bus);
      } else if (protocol == pnKTP) {
        device = std::make_unique<TQLXTPDevice>(port, record, addressText, name);
      } else {
        // Reads back the "address, letter" form that AddressField writes; without a comma the
        // whole text is the IP address.
        const auto comma = addressText.find(',');
        const std::string ip = comma == std::string::npos ? addressText
                                                          : std::string(linkcommon::Trim(addressText.substr(0, comma)));
        auto tcp = std::make_unique<TQLXTCPDevice>(port, record, ip, name);
        if (comma != std::string::npos) {
          const std::string_view letter = linkcommon::Trim(std::string_view(addressText).substr(comma + 1));
          if (!letter.empty()) tcp->SetGatewayBusAddress(static_cast<unsigned char>(letter.front()));
        }
        device = std::move(tcp);
      }
    } else {
      const TDMBGeneralSensorInfoRec record = MakeDmbRecord(serial, channels);
      if (CheckDMBFullInfo(record) != fiValid) return false;
      if (protocol == pnDMB) {
        // The bus address is an integer here, 1 when the text does not parse.
        const int bus = IntegerOr(addressText, 1);
        device = std::make_unique<TDMBDevice>(port, record, name, 9600, static_cast<std::uint32_t>(bus));
      } else {
        device = std::make_unique<TPXTCPDevice>(port, record, addressText, name);
      }
    }
    device->SetMeasPoint(HeaderText(lists.MeasPoints, at));
    device->SetSettingsText(mask);
    devices.Add(std::move(device));
  }
  // Columns skipped after the last built device are added to that device's mask as hidden.
  if (skippedColumns > 0 && devices.Count() > 0) {
    TAbstractDevice* last = devices.Last();
    std::string mask = last->GetSettingsText();
    for (int k = 0; k < skippedColumns; ++k) mask += "1\t";
    last->SetSettingsText(mask);
  }
  // Fails if every device was left out.
  return devices.Count() > 0;
}

}  // namespace

// Scans the lines up to the column line, storing each keyed line's values by key and the header
// text, converted to UTF-8, in rec.Header. The views in lists point into lines, which outlives
// them here since DevicesFromHeader runs before returning.
int TQuorta_Datafile::ReadOwnHeader(TFileDataRec& rec, TDeviceList& devices, const TFileLines& lines) const {
  rec.Header.clear();
  TOwnHeaderLists lists;
  std::size_t columnLine = lines.Count();
  for (std::size_t j = 0; j < lines.Count(); ++j) {
    const std::string_view line = lines.Line(j);
    const std::vector<std::string_view> fields = SplitHeaderLine(line);
    const std::string_view key = fields.empty() ? std::string_view() : linkcommon::Trim(fields.front());
    // The column line ends the header; "Date" means timestamps and two time columns before the
    // values, "No." a single row-number column.
    if (key.starts_with("Date") || key.starts_with("No.")) {
      rec.HasTimeStamps = key.starts_with("Date");
      const std::size_t skip = rec.HasTimeStamps ? 2 : 1;
      if (fields.size() > skip) lists.ColumnNames.assign(fields.begin() + static_cast<long>(skip), fields.end());
      columnLine = j;
      break;
    }
    rec.Header += linkcommon::AnyTextToUtf8(line);
    rec.Header += kCrLf;
    std::vector<std::string_view> values = ValuesAfterKey(fields);
    if (key.starts_with("Comment")) {
      // The comment is everything after the first separator of the line, trimmed; the separator is
      // ';' if the line uses semicolons, otherwise TAB.
      const std::size_t separator = line.find(UsesSemicolons(line) ? ';' : '\t');
      rec.Comment = separator == std::string_view::npos ? std::string()
                                                         : linkcommon::AnyTextToUtf8(linkcommon::Trim(line.substr(separator + 1)));
      rec.SavedComment = rec.Comment;
    } else if (key == "Start") {
      rec.StartTime = ParseDateTimeText(linkcommon::Trim(FieldAt(values, 0)));
    } else if (key == "Interval") {
      // The file holds seconds and the record milliseconds; a negative interval becomes 0.
      rec.Interval = std::max(ReadNumberText(linkcommon::Trim(FieldAt(values, 0))), 0.0) * 1000.0;
    } else if (key == "DeviceCount") {
      lists.DeviceCount = IntegerOr(FieldAt(values, 0), -1);
    } else if (key == "RecordCount") {
      rec.AnnouncedRecordCount = IntegerOr(FieldAt(values, 0), -1);
    } else if (key == "Name") {
      // The separator the file was written with is taken from the Name line and decides how
      // RewrittenContent splits lines later.
      rec.Separator = UsesSemicolons(line) ? ';' : '\t';
      lists.Names = std::move(values);
    } else if (key == "SerNumber") {
      lists.SerNumbers = std::move(values);
    } else if (key == "MeasPoint") {
      std::string points;
      for (const auto value : values) points += linkcommon::AnyTextToUtf8(linkcommon::Trim(value)) + '\t';
      rec.MeasPoints = points;
      rec.SavedMeasPoints = points;
      lists.MeasPoints = std::move(values);
    } else if (key == "Port") {
      lists.Ports = std::move(values);
    } else if (key == "Address") {
      lists.Addresses = std::move(values);
    } else if (key == "Baudrate") {
      lists.Baudrates = std::move(values);
    } else if (key == "Protocol") {
      lists.Protocols = std::move(values);
    } else if (key == "ChannelCount") {
      lists.ChannelCounts = std::move(values);
    } else if (key == "Channel") {
      lists.Channels = std::move(values);
    } else if (key == "LowerRange") {
      lists.LowerRanges = std::move(values);
    } else if (key == "UpperRange") {
      lists.UpperRanges = std::move(values);
    } else if (key == "Hidden") {
      lists.Hiddens = std::move(values);
    } else if (key == "Unit") {
      lists.Units = std::move(values);
    }
  }
  // A header without a column line, or without a DeviceCount of at least 1, is refused.
  if (columnLine == lines.Count() || lists.DeviceCount < 1) return 1;
  if (!DevicesFromHeader(lists, hiddenTest_, devices)) return 1;
  rec.FirstDataLine = static_cast<std::int32_t>(columnLine + 1);
  // Same formula as BuildHeader: time columns, the named columns and one comment column.
  rec.ColumnCount = (rec.HasTimeStamps ? 2 : 1) + static_cast<std::int32_t>(lists.ColumnNames.size()) + 1;
  return 0;
}

}  // namespace quorta::core
