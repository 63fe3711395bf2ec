// Arbitrary bytes as a data file opened the way a page opens one: the header
// read from the file (every kind the file layer recognises: own files,
// the sibling program's files, logging units' CSV files, sensor recordings),
// then the whole load of its rows. Own files load twice, once in small chunks
// on several threads and once in one piece on the calling thread. Aborts when
// the two loads differ in anything (result, note, rows, values as bits,
// comments), when a refused header left devices behind, or when a load that
// succeeded holds another number of rows or channels than it announces.

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/FileHandling.h"
#include "datafiles/FileLines.h"
#include "datafiles/MeasDataHandler.h"
#include "datafiles/OwnRowsReader.h"
#include "devices/DeviceList.h"
#include "fuzz/TempProgramFolder.h"
#include "settings/ProgSettings.h"

namespace {

constexpr std::string_view kLanguages =
    "1\tEnglish\tDeutsch\r\n"
    "5082\tLoading the data...\tDaten werden geladen...\r\n"
    "5110\tThe recording is incomplete:\tDie Aufzeichnung ist unvollstaendig:\r\n"
    "5111\tRecords found / announced:\tGefundene / angekuendigte Datensaetze:\r\n";

constexpr quorta::TLoadSplit kSequential{std::numeric_limits<std::size_t>::max(), 1};

// What a load gives, doubles kept as their bits (so that NaN equals itself
// and -0 is not 0).
struct TLoadResult {
  int ReadResult = -1;
  int LoadResult = -1;
  int DeviceCount = 0;
  std::int32_t RecordCount = 0;
  std::string Note;
  std::vector<std::uint64_t> Times;
  std::vector<std::uint64_t> Indexes;
  std::vector<std::vector<std::uint64_t>> Values;  // per channel
  std::vector<std::string> Comments;
  bool operator==(const TLoadResult&) const = default;
};

struct TProgram {
  fuzzing::TTempProgramFolder Folder{kLanguages};
  quorta::TScriptedUserInterface Ui;
  quorta::TProgSettings Settings{quorta::TProgramPaths(Folder.Path()), Ui, quorta::ModelMatchesProfileFamily};
  TProgram() {
    if (!Settings.LoadLanguages()) std::abort();
  }
};

TLoadResult Load(quorta::TProgSettings& settings, const std::string& path, quorta::TLoadSplit split, bool& isOwn) {
  quorta::TMeasDataHandler handler(settings);
  handler.SetLoadSplit(split);
  quorta::TFileDataRec rec;
  rec.FileName = path;
  quorta::TDeviceList devices;
  quorta::TFileLines lines;
  TLoadResult result;
  result.ReadResult = handler.ReadFile(rec, devices, lines);
  result.DeviceCount = devices.Count();
  if (result.ReadResult != 0) {
    if (devices.Count() != 0) std::abort();
    return result;
  }
  isOwn = !rec.IsXmlFile && !rec.IsTembicFile && !rec.IsDudFile;
  result.LoadResult = handler.LoadData(rec, devices, lines);
  quorta::TQuorta_Datafile::ReleaseFile(rec);
  result.RecordCount = rec.RecordCount;
  result.Note = handler.LoadNote();
  if (result.LoadResult != 0) return result;
  if (handler.RowCount() != rec.RecordCount || handler.ChannelCount() != devices.TotalChannelCount()) std::abort();
  for (int row = 0; row < handler.RowCount(); ++row) {
    result.Times.push_back(std::bit_cast<std::uint64_t>(handler.StoredTime(row)));
    result.Indexes.push_back(std::bit_cast<std::uint64_t>(handler.StoredIndex(row)));
    result.Comments.push_back(handler.StoredComment(row));
  }
  for (int channel = 0; channel < handler.ChannelCount(); ++channel) {
    auto& column = result.Values.emplace_back();
    for (int row = 0; row < handler.RowCount(); ++row) {
      column.push_back(std::bit_cast<std::uint64_t>(handler.StoredValue(channel, row)));
    }
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TProgram program;
  const std::string path =
      program.Folder.Write("input.dat", std::string_view(reinterpret_cast<const char*>(data), size));
  bool isOwn = false;
  const TLoadResult sequential = Load(program.Settings, path, kSequential, isOwn);
  if (!isOwn) return 0;
  // Chunk borders fall inside lines at sizes that vary with the input.
  const quorta::TLoadSplit chunked{1 + size % 53, 3};
  bool stillOwn = false;
  if (Load(program.Settings, path, chunked, stillOwn) != sequential || !stillOwn) std::abort();
  return 0;
}
