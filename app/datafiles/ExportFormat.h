#pragma once
// What an export writes and how its names are made: the kind of file chosen
// by the target's extension, the sheet names of a spreadsheet, the element
// names of an XML file, and the separators a text export puts into dates,
// times and numbers.

#include <string>
#include <string_view>

namespace quorta::inline core {

enum class TExportKind { Spreadsheet, Rtf, Csv, Xml, Html, Picture };

// By the extension, ignoring case: .bmp .jpg .jpeg .gif .png .svg give a
// picture, .rtf .csv .xml .html .htm their text kinds, anything else the
// spreadsheet.
TExportKind ExportKindOf(std::string_view fileName);
bool IsPictureFile(std::string_view fileName);

// A spreadsheet holds this many data rows a sheet under its header row.
inline constexpr int kSheetRows = 65534;

// The name of sheet `sheetIndex` (from 0) of the target file: the file's
// name without folder and extension, less the characters a sheet name cannot
// hold, trimmed ("Sheet" when nothing is left), then "_" and the sheet's
// number; a name of 29 characters or more gives "Sheet_" and the number.
std::string SheetName(std::string_view targetFile, int sheetIndex);

// An XML element name from a text: trimmed, quotes, angle brackets,
// ampersand and parentheses removed, '-' and '+' become '_', the micro sign
// 'm', blanks '_'. What is still no valid name character becomes '_', and a
// name that cannot start as it is gets a leading '_'; an empty name is "_".
std::string CleanXmlName(std::string_view text);

// The separators of the user's locale that text exports put into numbers,
// dates and times (the files themselves always use '.', '.' and ':').
struct TExportSeparators {
  char Decimal = '.';
  char Date = '.';
  char Time = ':';
  // From the environment's locale (LC_NUMERIC and LC_TIME); the defaults
  // when it names none or cannot be loaded.
  static TExportSeparators FromEnvironment();
};

}  // namespace quorta::core
