#pragma once
// The file properties window of a page: the data file's name, its folder
// (a link that opens the folder in the desktop's file manager), its size in
// bytes with the locale's thousands separators, and the program that
// created it.

#include <QDialog>
#include <QLocale>

#include <cstdint>
#include <functional>
#include <string>

class QPushButton;
class QTableWidget;

namespace quorta::inline core {
struct TFileDataRec;
}  // namespace quorta::core
namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {

class TFilePropForm final : public QDialog {
 public:
  enum TRow : int { rowName = 0, rowFolder, rowSize, rowCreator, kRowCount };
  static constexpr int kMinWidth = 300;
  static constexpr int kMinHeight = 200;
  static constexpr int kLabelColumnWidth = 150;

  // Shows the folder with the file in the file manager; false when it
  // cannot be started.
  using TFolderOpener = std::function<bool(const std::string& folder, const std::string& fileName)>;

  // The settings must outlive the window; the record is read when the window
  // opens. Without an opener the desktop's file manager shows the folder.
  TFilePropForm(TProgSettings& settings, const TFileDataRec& rec, QWidget* parent = nullptr,
                TFolderOpener openFolder = {});

  // Open() and the modal run.
  int Execute();
  // The showing steps: the grid filled from the record, style, texts.
  void Open();
  // A click on the folder cell: the file manager, or message 4506.
  void FolderClicked();

  // "1.234.567 bytes": the size with the locale's thousands separators and
  // no decimals, a blank and the unit text.
  static QString SizeText(std::uintmax_t bytes, const QLocale& locale, const std::string& unit);

  QTableWidget* Grid() const { return grid_; }
  QPushButton* OKButton() const { return okButton_; }

 private:
  void Fill();

  TProgSettings& settings_;
  const TFileDataRec& rec_;
  TFolderOpener openFolder_;
  QTableWidget* grid_ = nullptr;
  QPushButton* okButton_ = nullptr;
};

}  // namespace quorta::gui
