#pragma once
// The data view of a page as the computed channels see it: integer columns,
// flow-error rows as gaps and hidden rows, saturation colours in the grid,
// and a refill of chart and grid from the shown values.

#include "datafiles/ComputedChannels.h"

namespace quorta::inline gui {

class TDataFrame;

class TDataFrameComputedView final : public TComputedChannelView {
 public:
  explicit TDataFrameComputedView(TDataFrame& view) : view_(view) {}

  // A measurement of a recording adds its own row to chart and grid; the
  // rows before it keep their shown values, so no refill is needed then.
  void SetRefill(bool refill) { refill_ = refill; }

  void SetIntegerChannels(const std::string& flags) override;
  void MarkFilteredRows(const std::vector<int>& rows) override;
  void ClearFilteredRows() override;
  void ShowSaturationColours(const TComputedRows& rows) override;
  void HideSaturationColours() override;
  void RefillFromShown() override;

 private:
  TDataFrame& view_;
  bool refill_ = true;
  bool rowsMarked_ = false;
  bool coloured_ = false;
  std::string integerFlags_;
};

}  // namespace quorta::gui
