/*
 * Holds the fixed table of main-window actions, and the pure rule that turns one snapshot of
 * window, page and scan state into each action's enabled, visible and checked flags.
 * MainActionTable builds its table once, as a function-local static, and MainActionInfo indexes it
 * by the enum value. ComputeMainActionStates starts from defaults and sets every action's Enabled
 * flag from the inputs; apart from that it sets only the tool-box check and the web update's
 * visibility.
 */
#include "shell/MainActions.h"

namespace quorta::inline gui {

const std::array<TMainActionInfo, kMainActionCount>& MainActionTable() {
  using A = TMainAction;
  // The rows must stay in TMainAction order, because MainActionInfo and the window's action array
  // index them by enum value. TextId supplies both the caption and the tool tip, and an empty
  // shortcut means no key.
  static const std::array<TMainActionInfo, kMainActionCount> table = {{
      {A::OpenLogFile, "OpenLogFileAction", 4, "Ctrl+O"},
      {A::SaveLogFile, "SaveLogFileAction", 12, "Ctrl+S"},
      {A::SaveAsLogFile, "SaveAsLogFileAction", 13, ""},
      {A::ClosePage, "ClosePageAction", 14, ""},
      {A::CloseAllPages, "CloseAllPagesAction", 18, ""},
      {A::MergeLogs, "MergeLogsAction", 19, ""},
      {A::LogFileProp, "LogFilePropAction", 15, ""},
      {A::ExportAllData, "ExportAllDataAction", 36, ""},
      {A::ExportCurrentView, "ExportCurrentViewAction", 37, ""},
      {A::Import, "ImportAction", 16, ""},
      {A::PrintGraph, "PrintGraphAction", 9, ""},
      {A::Exit, "ExitAction", 10, ""},
      {A::ProjectToolBox, "ProjectToolBoxAction", 33, "Ctrl+I"},
      {A::GraphGridView, "GraphGridViewAction", 23, ""},
      {A::GraphOnlyView, "GraphOnlyViewAction", 21, ""},
      {A::GridOnlyView, "GridOnlyViewAction", 22, ""},
      {A::DmbDiff, "DMB_Diff_Action", 1200, ""},
      {A::DmbCum, "DMB_Cum_Action", 1201, ""},
      {A::DmbClass, "DMB_Class_Action", 1204, ""},
      {A::DmbIso, "DMB_ISO_Action", 1210, ""},
      {A::ZoomIn, "ZoomInAction", 100, ""},
      {A::Scroll, "ScrollAction", 101, ""},
      {A::UndoZoom, "UndoZoomAction", 102, ""},
      {A::Comment, "CommentAction", 126, ""},
      {A::PrgSettings, "PrgSettingsAction", 31, ""},
      {A::ConfigDev, "ConfigDevAction", 32, ""},
      {A::Scan, "ScanAction", 44, "Ctrl+F"},
      {A::StartMeasuring, "StartMeasuringAction", 42, "F9"},
      {A::StopMeasuring, "StopMeasuringAction", 43, "Ctrl+F2"},
      {A::ContinueMeasuring, "ContinueMeasuringAction", 45, "Ctrl+F9"},
      {A::About, "AboutAction", 51, "Ctrl+A"},
      {A::Help, "HelpAction", 50, "F1"},
      // Hidden; the main window's own Ctrl+U short-cut triggers it.
      {A::WebUpdate, "WebUpdateAction", 52, ""},
  }};
  return table;
}

const TMainActionInfo& MainActionInfo(TMainAction action) {
  // The action must be a real entry; TMainAction::Count has no row.
  return MainActionTable()[static_cast<std::size_t>(action)];
}

TMainActionStates ComputeMainActionStates(const TMainActionInputs& in) {
  // Value-initialising the array gives every entry Enabled false, Visible true and Checked false.
  TMainActionStates states{};
  const auto set = [&states](TMainAction action, bool enabled) {
    states[static_cast<std::size_t>(action)].Enabled = enabled;
  };
  const bool page = in.HasActivePage;
  const TActivePageState& p = in.Page;
  const TActionFeatures& f = in.Features;
  // Views may change only while nothing rewrites the page's data.
  const bool viewsFree = page && !in.Scanning && !p.Busy;

  set(TMainAction::OpenLogFile, true);
  set(TMainAction::SaveLogFile, page && p.Modified && !p.Occupied);
  set(TMainAction::SaveAsLogFile, page && !p.Occupied);
  set(TMainAction::ClosePage, page && !p.Occupied);
  set(TMainAction::MergeLogs, f.Merge && (page ? !p.Occupied : true));
  set(TMainAction::CloseAllPages, page && !p.Occupied && in.PageCount >= 2);
  set(TMainAction::LogFileProp, f.FileProperties && page && p.FileExists && !p.Busy);
  // Exporting the current view needs everything that exporting all data needs, plus CanExportView.
  const bool exportAll = f.Export && page && p.FileExists && !p.Occupied;
  set(TMainAction::ExportAllData, exportAll);
  set(TMainAction::ExportCurrentView, exportAll && p.CanExportView);
  set(TMainAction::Import, f.Import && page && p.CanImport);
  set(TMainAction::PrintGraph, f.Print && page && p.CanPrint);
  set(TMainAction::Exit, true);

  set(TMainAction::ProjectToolBox, viewsFree);
  // Without a page, the tool-box item shows as checked.
  states[static_cast<std::size_t>(TMainAction::ProjectToolBox)].Checked = page ? p.ToolBoxVisible : true;
  for (auto action : {TMainAction::GraphGridView, TMainAction::GraphOnlyView, TMainAction::GridOnlyView})
    set(action, viewsFree);
  for (auto action : {TMainAction::DmbDiff, TMainAction::DmbCum, TMainAction::DmbClass, TMainAction::DmbIso})
    set(action, viewsFree && p.HasDmbDevice);
  for (auto action : {TMainAction::ZoomIn, TMainAction::Scroll, TMainAction::UndoZoom})
    set(action, viewsFree && in.ViewMode != 2);
  set(TMainAction::Comment, f.Comment && viewsFree && in.ViewMode != 1 && p.HasComments);

  set(TMainAction::PrgSettings, f.ProgramSettings && (page ? !in.Scanning : true));
  set(TMainAction::ConfigDev, f.DeviceConfiguration && page && p.CanConfigure);
  set(TMainAction::Scan, page ? (!in.RecordingAnywhere && !in.Scanning) : true);
  set(TMainAction::StartMeasuring, page && p.CanStart && !in.Scanning);
  set(TMainAction::StopMeasuring, page && p.Recording);
  set(TMainAction::ContinueMeasuring, page && !in.MeasuringPageExists && !p.Occupied && p.CanContinue);
  set(TMainAction::About, page ? (!in.AboutOpen && !in.Scanning) : !in.AboutOpen);
  set(TMainAction::Help, in.HelpAvailable);
  // The web update is reached through its short-cut only.
  set(TMainAction::WebUpdate, f.WebUpdate);
  // The action stays hidden, but its Enabled flag still carries the feature flag so that the
  // window's Ctrl+U handler can check it.
  states[static_cast<std::size_t>(TMainAction::WebUpdate)].Visible = false;
  return states;
}

}  // namespace quorta::gui
