#pragma once
// The chart print window of a data page: a preview of the chart on the
// sheet with orientation and margins (percent of the sheet, kept in the
// settings), and, for a paged chart, the page range with page buttons.
// Printing draws each chart page of the range stretched into the sheet less
// the margins, one sheet a page, onto a printer or into a PDF file.

#include <QDialog>
#include <QRectF>

#include <optional>
#include <string>

class QCPPainter;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {

class TDataFrame;

struct TPrintMargins {
  int Left = 10;
  int Top = 10;
  int Right = 10;
  int Bottom = 10;
};

// The sheet less the margins, each a percentage of the sheet's width or height.
QRectF MarginArea(const QRectF& sheet, const TPrintMargins& margins);

struct TPageRange {
  int From = 1;
  int To = 1;
};

class TChartPrintForm : public QDialog {
 public:
  // The chart and settings must outlive the window; title: the page's file name.
  TChartPrintForm(TProgSettings& settings, TDataFrame& chart, std::string title, QWidget* parent = nullptr);
  ~TChartPrintForm() override;

  TPrintMargins Margins() const;
  // The pages the page group names: all, the current one, or from/to (1
  // and the page count where the edits hold no number).
  TPageRange RequestedRange() const;
  // Prints the requested range onto the printer as the print dialog does
  // after OK. False, after message 10009, when the last page comes before
  // the first; false when the printer cannot be painted on.
  bool PrintTo(QPrinter& printer);
  // 0 first, 1 previous, 2 next, 3 last.
  void MovePage(int move);

  // Parts for the tests.
  QSpinBox* MarginEdit(int side) const;  // 0 left, 1 top, 2 right, 3 bottom
  QRadioButton* PortraitButton() const { return portrait_; }
  QRadioButton* LandscapeButton() const { return landscape_; }
  QCheckBox* ShowMarginsBox() const { return showMargins_; }
  QGroupBox* PagesGroup() const { return pagesGroup_; }
  QRadioButton* AllPagesButton() const { return allPages_; }
  QRadioButton* CurrentPageButton() const { return currentPage_; }
  QRadioButton* FromToButton() const { return fromTo_; }
  QLineEdit* FromEdit() const { return fromEdit_; }
  QLineEdit* ToEdit() const { return toEdit_; }
  QLabel* PageLabel() const { return pageLabel_; }
  QPrintPreviewWidget* Preview() const { return preview_; }
  QPushButton* PrintButton() const { return printButton_; }

  void done(int result) override;

 private:
  void CreateControls();
  void Print();
  void PaintPreview(QPrinter* printer);
  // Draws the chart's current page into the area of the painter's device.
  void DrawChart(QCPPainter& painter, const QRectF& area);
  void UpdatePageLabel();

  TProgSettings& settings_;
  TDataFrame& chart_;
  std::string title_;
  std::unique_ptr<QPrinter> previewPrinter_;

  QPrintPreviewWidget* preview_ = nullptr;
  QRadioButton* portrait_ = nullptr;
  QRadioButton* landscape_ = nullptr;
  QSpinBox* margins_[4] = {};
  QCheckBox* showMargins_ = nullptr;
  QGroupBox* pagesGroup_ = nullptr;
  QRadioButton* allPages_ = nullptr;
  QRadioButton* currentPage_ = nullptr;
  QRadioButton* fromTo_ = nullptr;
  QLineEdit* fromEdit_ = nullptr;
  QLineEdit* toEdit_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QPushButton* printButton_ = nullptr;
};

}  // namespace quorta::gui
