#pragma once
// The Data tab of a page's tool box: the settings of the page's chart and
// grid (title, legend, paging, cursor, grid lines, the range of each value
// axis or of all of them, the time axis and its range, which grid columns
// and rows show). Each change is applied to the data view with a change
// code (TGraphGridChange) and then reported through OnChange.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QToolButton;

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {

class TDataFrame;

// The frame's settings as one record, kept by the page.
struct TGraphGridFrameSettings {
  bool Valid = false;
  bool Paging = false;
  bool Legend = true;
  bool Title = false;
  bool Cursor = false;
  bool AxisGrid = true;
  bool ZoomRangeOnly = false;
  bool ShadeDevices = true;
  int TimeFormatIndex = 0;  // into TimeFormatChoices; 0 is automatic
  bool AutomaticRange = false;
  std::string TitleText;
  std::string PointsPerPage = "100";
};

// Defaults: the title text 103; device shading only without profile files.
TGraphGridFrameSettings DefaultGraphGridSettings(const TProgSettings& settings);

enum TGraphGridChange : int {
  ggcView = 0,          // title, legend, cursor, grid lines, grid check boxes; settings loaded
  ggcPaging = 1,        // paging or points per page
  ggcNextPage = 2,
  ggcPreviousPage = 3,
  ggcAxisRange = 4,     // axis selection, range mode, all axes, apply
  ggcTimeAxis = 5,      // index or date-time, format
  ggcTimeRange = 6,     // apply of the index or date-time range
};

// The time axis formats offered: automatic (empty), then the fixed ones.
struct TTimeFormatChoice {
  const char* Caption;  // as listed; empty: the text of "automatic"
  const char* Format;   // the chart's format; empty: automatic
};
const std::vector<TTimeFormatChoice>& TimeFormatChoices();

// Points per page from the editor's text: 100 unless a positive number.
int PointsPerPageOf(const std::string& text);

class TGraphGridFrame : public QWidget {
 public:
  // Settings and the data view must outlive the frame.
  TGraphGridFrame(TProgSettings& settings, TDataFrame& view, QWidget* parent = nullptr);

  // Fills the controls (without reacting to them), makes the frame valid and
  // applies code 0.
  void LoadSettings(const TGraphGridFrameSettings& settings, bool hasTimeStamps, bool channelsPresent);
  // The controls as a record (the loaded one while not yet valid).
  TGraphGridFrameSettings StoreSettings() const;
  bool Valid() const { return loaded_.Valid; }

  // Lists the value axes the data view shows and selects the current one;
  // applies code 4.
  void FillVisibleAxes();
  // Selects an axis (index among all axes) as the chart's axis click does.
  void ShowAxis(int axis);
  // The enabling rules, run by the page whenever its state may have changed.
  void UpdateEnabling(bool hasTimeStamps, bool anyVisibleSeries, int records, bool recording);
  // The chart's view changed (zoom, scroll, page, new records): the range
  // editors and the page text follow it.
  void ViewChanged();
  void ApplyTexts();

  // Applies one change to the data view: the code's own part, then the
  // common part. A change that arrives while one is applied is ignored.
  void ApplyChange(int code);

  std::function<void(int code)> OnChange;
  std::function<void(int axis)> OnAxisSelected;

  // Controls, for the page and the tests.
  QTabWidget* Pager() const { return pager_; }
  QCheckBox* TitleCheck() const { return titleCheck_; }
  QLineEdit* TitleEdit() const { return titleEdit_; }
  QCheckBox* LegendCheck() const { return legendCheck_; }
  QCheckBox* PagesCheck() const { return pagesCheck_; }
  QLineEdit* PointsEdit() const { return pointsEdit_; }
  QToolButton* MinusPageButton() const { return minusPage_; }
  QToolButton* PlusPageButton() const { return plusPage_; }
  QLabel* PageLabel() const { return pageLabel_; }
  QCheckBox* CursorCheck() const { return cursorCheck_; }
  QCheckBox* AxisGridCheck() const { return axisGridCheck_; }
  QGroupBox* YAxisGroup() const { return yGroup_; }
  QComboBox* AxisCombo() const { return axisCombo_; }
  QCheckBox* AllAxesCheck() const { return allAxesCheck_; }
  QRadioButton* MeasRangeRadio() const { return measRadio_; }
  QRadioButton* AutoRangeRadio() const { return autoRadio_; }
  QRadioButton* ManRangeRadio() const { return manRadio_; }
  QDoubleSpinBox* AxisMinEdit() const { return axisMin_; }
  QDoubleSpinBox* AxisMaxEdit() const { return axisMax_; }
  QPushButton* AxisApplyButton() const { return axisApply_; }
  QGroupBox* XAxisGroup() const { return xGroup_; }
  QRadioButton* IndexRadio() const { return indexRadio_; }
  QRadioButton* DateTimeRadio() const { return dateTimeRadio_; }
  QComboBox* FormatCombo() const { return formatCombo_; }
  QSpinBox* FromIndexEdit() const { return fromIndex_; }
  QSpinBox* ToIndexEdit() const { return toIndex_; }
  QPushButton* IndexApplyButton() const { return indexApply_; }
  QDateEdit* FromDateEdit() const { return fromDate_; }
  QDateEdit* ToDateEdit() const { return toDate_; }
  QTimeEdit* FromTimeEdit() const { return fromTime_; }
  QTimeEdit* ToTimeEdit() const { return toTime_; }
  QPushButton* DateTimeApplyButton() const { return dateTimeApply_; }
  QCheckBox* GridDateCheck() const { return gridDateCheck_; }
  QCheckBox* GridTimeCheck() const { return gridTimeCheck_; }
  QCheckBox* GridDevSelectCheck() const { return gridDevSelectCheck_; }
  QCheckBox* GridZoomOnlyCheck() const { return gridZoomOnlyCheck_; }

 private:
  void CreateControls();
  void Connect();
  // A control changed: applies the code unless the controls are being filled.
  void Changed(int code);
  // The axis of the combo's selection (the n-th visible axis); -1 without one.
  int SelectedAxis() const;
  void ApplyAxisRanges();
  void ApplyTimeRange();
  void ApplyCommonPart();
  void ShowTimeRange();
  void StoreAxisState();
  void RefreshPageText();

  TProgSettings& settings_;
  TDataFrame& view_;
  TGraphGridFrameSettings loaded_;
  bool hasTimeStamps_ = true;
  bool filling_ = false;
  bool applying_ = false;
  // What the data view was last given, so that unchanged settings are not
  // applied again (a new paging starts at page 1).
  bool pagingApplied_ = false;
  int pointsApplied_ = 0;
  std::string formatApplied_ = "?";
  std::vector<int> comboAxes_;

  QTabWidget* pager_ = nullptr;
  QCheckBox* titleCheck_ = nullptr;
  QLineEdit* titleEdit_ = nullptr;
  QCheckBox* legendCheck_ = nullptr;
  QCheckBox* pagesCheck_ = nullptr;
  QLabel* pointsLabel_ = nullptr;
  QLineEdit* pointsEdit_ = nullptr;
  QToolButton* minusPage_ = nullptr;
  QToolButton* plusPage_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QCheckBox* cursorCheck_ = nullptr;
  QCheckBox* axisGridCheck_ = nullptr;
  QGroupBox* yGroup_ = nullptr;
  QComboBox* axisCombo_ = nullptr;
  QCheckBox* allAxesCheck_ = nullptr;
  QRadioButton* measRadio_ = nullptr;
  QRadioButton* autoRadio_ = nullptr;
  QRadioButton* manRadio_ = nullptr;
  QLabel* minLabel_ = nullptr;
  QLabel* maxLabel_ = nullptr;
  QDoubleSpinBox* axisMin_ = nullptr;
  QDoubleSpinBox* axisMax_ = nullptr;
  QPushButton* axisApply_ = nullptr;
  QGroupBox* xGroup_ = nullptr;
  QRadioButton* indexRadio_ = nullptr;
  QRadioButton* dateTimeRadio_ = nullptr;
  QLabel* formatLabel_ = nullptr;
  QComboBox* formatCombo_ = nullptr;
  QWidget* indexPanel_ = nullptr;
  QWidget* dateTimePanel_ = nullptr;
  QLabel* fromIndexLabel_ = nullptr;
  QLabel* toIndexLabel_ = nullptr;
  QSpinBox* fromIndex_ = nullptr;
  QSpinBox* toIndex_ = nullptr;
  QPushButton* indexApply_ = nullptr;
  QLabel* fromDateLabel_ = nullptr;
  QLabel* toDateLabel_ = nullptr;
  QDateEdit* fromDate_ = nullptr;
  QDateEdit* toDate_ = nullptr;
  QTimeEdit* fromTime_ = nullptr;
  QTimeEdit* toTime_ = nullptr;
  QPushButton* dateTimeApply_ = nullptr;
  QCheckBox* gridDateCheck_ = nullptr;
  QCheckBox* gridTimeCheck_ = nullptr;
  QCheckBox* gridDevSelectCheck_ = nullptr;
  QCheckBox* gridZoomOnlyCheck_ = nullptr;
};

}  // namespace quorta::gui
