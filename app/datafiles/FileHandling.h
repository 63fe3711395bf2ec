#pragma once
// Data files: the description of one open file or running recording
// (TFileDataRec) and TQuorta_Datafile, which writes the own format (header,
// data lines, rewrites) and reads the headers of own files, of the sibling
// program's files and of the logging units' CSV files.
//
// Own data files are TAB-separated text in Windows-1252 with CR LF line ends:
// a header of keyed lines that describes devices and columns, the line
// "*Data*", a column line, then one data line per measurement. Readers accept
// ';' as separator (older files) and UTF-8 text.
//
// Every operation returns 0 for success and 1 for failure.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

#include "datafiles/ColumnVector.h"
#include "datafiles/DataFileStream.h"
#include "datafiles/FileLines.h"
#include "platform/DateTime.h"

namespace quorta::inline devices {
class TAbstractDevice;
class TDeviceList;
}  // namespace quorta::devices

namespace quorta::inline core {

using TCommentArray = TColumnVector<std::string>;
// The 0-based file line of each row of a loaded file: loading passes over
// blank and short lines, so row i need not be line FirstDataLine + i. Empty
// when it is (a recording writes one line per row).
using TRowLines = TColumnVector<std::int32_t>;

inline constexpr std::int32_t kNoRecordingDuration = -99999;

struct TFileDataRec {
  // The open file; copies of the record share it.
  std::shared_ptr<TDataFileStream> Stream;
  bool HasTimeStamps = true;
  bool HasStates = true;
  bool HasMinMaxValues = false;  // XML recordings
  bool TimeStampHasDate = false;  // XML recordings
  // XML recordings; also marks the first value channel hidden in a header.
  bool HasSubTimes = false;
  std::int32_t RecordCount = 0;
  // The RecordCount line of an own file's header as read; -1 without one. A
  // recording that ended abruptly (power loss) announces fewer records than
  // it holds: loading reconciles RecordCount with the data lines.
  std::int32_t AnnouncedRecordCount = -1;
  double Interval = 0;  // milliseconds between measurements
  std::int32_t Counter1 = 0;
  std::int32_t Counter2 = 0;
  std::string Comment;
  // The devices' measuring points, each followed by TAB.
  std::string MeasPoints;
  // What the file holds now; a difference means the file needs a rewrite.
  std::string SavedComment;
  std::string SavedMeasPoints;
  TDateTime StartTime = 0;
  TDateTime EndTime = 0;
  TDateTime LastTime = 0;  // time of the last data line written
  std::string FileKind;     // the title line of the file
  std::string Header;       // own files: the header up to and without the column line
  std::string FileName;
  std::string Text1;
  std::string Text2;
  std::string ExportFileName;
  char Separator = '\t';
  // Seconds after StartTime at which a recording ends.
  std::int32_t RecordingDuration = kNoRecordingDuration;
  std::int32_t FirstDataLine = 0;  // 0-based index of the first data line
  // Time columns (2 or 1) + all channel columns + the comment column.
  std::int32_t ColumnCount = 0;
  bool IsXmlFile = false;
  bool IsDudFile = false;     // a logging unit's CSV file
  bool IsTembicFile = false;  // a file of the sibling program
  // A State column per device with states (new recordings).
  bool StatesLayout = false;

  void Reset();
  // RecordCount not below 0, interval above -1 and a file name.
  bool IsValid() const;
};

// Whether a device's column is hidden: SensorID and column name in, true
// when the program's hidden-channel filter hides it.
using THiddenColumnTest = std::function<bool(std::string_view sensorId, std::string_view columnName)>;

// Number texts of the files: two decimals, '.'.
std::string FormatFileNumber(double value);
// Comments go into one field: TAB, CR and LF are removed.
std::string CleanComment(std::string_view text);

// Asked before a write-protected file (see TDataFileStream) is changed: the
// file's full path in, true when the user agrees.
using TChangeProtectedQuestion = std::function<bool(const std::string& path)>;

// Where CreateDataFile makes the file: at its name at once (a recording,
// whose lines go into the file as they come), or beside its name, taking the
// place of a file there only at TDataFileStream::CommitReplacement (a save).
enum class TNewDataFile { AtName, BesideName };

// What a save does with a file that is already at its target name (the user
// agreed to replace it, or was not asked).
enum class TExistingTarget { Keep, Replace };

class TQuorta_Datafile {
 public:
  // Without a question a write-protected file is never changed.
  explicit TQuorta_Datafile(THiddenColumnTest hiddenTest = {}, TChangeProtectedQuestion askChangeProtected = {});

  // The header text (UTF-8); empty when there are no devices or the record
  // is not valid. Sets ColumnCount; a negative interval becomes 0.
  std::string BuildHeader(TFileDataRec& rec, const TDeviceList& devices, std::string_view title) const;
  int CreateDataFile(TFileDataRec& rec, const TDeviceList& devices, std::string_view title,
                     TNewDataFile where = TNewDataFile::AtName) const;
  // One data line from the devices' current values at LastTime.
  int AppendRecord(TFileDataRec& rec, const TDeviceList& devices) const;
  // Trimmed text (UTF-8) + CR LF at the end of the file.
  int AppendLine(TFileDataRec& rec, std::string_view text) const;
  // Brings RecordCount, measuring points, the comment and changed data-line
  // comments up to date in the file. Saved comments follow the current ones.
  // Row i's comment goes onto line rowLines[i]. A write-protected file is
  // rewritten only when the question says yes; else 1 and the file as it was.
  int RewriteFile(TFileDataRec& rec, const TDeviceList& devices, TCommentArray& savedComments,
                  const TCommentArray& comments, const TRowLines& rowLines = {}) const;
  int CloseDataFile(TFileDataRec& rec, const TDeviceList& devices, TCommentArray& savedComments,
                    const TCommentArray& comments, bool rewrite, const TRowLines& rowLines = {}) const;
  // The page's file, brought up to date as RewriteFile does, under a new
  // name. The new file is written whole beside that name and renamed onto it,
  // so a file already there (replaced only when told, else 1) stays until the
  // new one is complete, whatever happens to the process meanwhile. On
  // failure errno holds the system's reason.
  int SaveDataFileAs(TFileDataRec& rec, const TDeviceList& devices, TCommentArray& savedComments,
                     const TCommentArray& comments, std::string_view title, const std::string& newName,
                     const TRowLines& rowLines = {}, TExistingTarget existing = TExistingTarget::Keep) const;

  // Opens the file, loads its lines, recognises its kind and reads its
  // header into `rec` and new devices appended to `devices`. On failure the
  // file is closed again and no device is added.
  int ReadHeader(TFileDataRec& rec, TDeviceList& devices, TFileLines& lines) const;
  // The same on lines already loaded (no file is opened).
  int ReadHeaderFromLines(TFileDataRec& rec, TDeviceList& devices, const TFileLines& lines) const;

  int ReadOwnHeader(TFileDataRec& rec, TDeviceList& devices, const TFileLines& lines) const;
  int ReadTembicHeader(TFileDataRec& rec, TDeviceList& devices, const TFileLines& lines) const;
  int ReadDudHeader(TFileDataRec& rec, TDeviceList& devices, const TFileLines& lines) const;
  // Sensor log recordings (see RecordingXml.h): one QLX device with the
  // recording's value channels.
  int ReadXmlHeader(TFileDataRec& rec, TDeviceList& devices, const TFileLines& lines) const;

  // Releases the file (lock and descriptor) without touching its content.
  static void ReleaseFile(TFileDataRec& rec);

 private:
  // The content RewriteFile writes, read from `source` (the file of `rec`),
  // and what the file holds once that content is in place.
  struct TRewrite {
    std::string Content;
    std::vector<std::size_t> CommentRows;  // rows whose comment is written
    std::optional<std::string> MeasPoints;
    bool CommentWritten = false;
  };
  bool RewrittenContent(TDataFileStream& source, const TFileDataRec& rec, const TDeviceList& devices,
                        const TCommentArray& savedComments, const TCommentArray& comments, const TRowLines& rowLines,
                        TRewrite& rewrite) const;
  // Takes over what a rewrite put into the file, once it is there: after a
  // failed write (a full disk) the next save writes the changes again.
  static void TakeOverRewrite(const TRewrite& rewrite, TFileDataRec& rec, TCommentArray& savedComments,
                              const TCommentArray& comments);

  THiddenColumnTest hiddenTest_;
  TChangeProtectedQuestion askChangeProtected_;
};

// The kind of a file by its title line.
enum class TDataFileKind { Own, Tembic, Dud, Xml };
// The title line as kind recognition finds it; empty when there is none.
// Sets `kind`.
std::string RecogniseFileKind(const TFileLines& lines, TDataFileKind& kind);
// Whether the first bytes of the file name a kind the program reads (the same
// test on as much of the file as it looks at). Cheap for any size: a file that
// is no data file is refused before it is mapped and its lines are indexed.
bool BeginsLikeADataFile(const std::string& path);

}  // namespace quorta::core
