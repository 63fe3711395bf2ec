#pragma once
// The main window's commands as data: each action's name, caption text and
// short-cut, and the rule that enables it from the state of the active page,
// the scan manager and the window. The rule is a pure function so that the
// whole table can be checked without a window.

#include <array>
#include <cstddef>

namespace quorta::inline gui {

enum class TMainAction : int {
  OpenLogFile,
  SaveLogFile,
  SaveAsLogFile,
  ClosePage,
  CloseAllPages,
  MergeLogs,
  LogFileProp,
  ExportAllData,
  ExportCurrentView,
  Import,
  PrintGraph,
  Exit,
  ProjectToolBox,
  GraphGridView,
  GraphOnlyView,
  GridOnlyView,
  DmbDiff,
  DmbCum,
  DmbClass,
  DmbIso,
  ZoomIn,
  Scroll,
  UndoZoom,
  Comment,
  PrgSettings,
  ConfigDev,
  Scan,
  StartMeasuring,
  StopMeasuring,
  ContinueMeasuring,
  About,
  Help,
  WebUpdate,
  Count
};

inline constexpr std::size_t kMainActionCount = static_cast<std::size_t>(TMainAction::Count);

struct TMainActionInfo {
  TMainAction Action;
  const char* Name;      // object name of the QAction
  int TextId;            // caption and hint
  const char* Shortcut;  // key sequence text, empty for none
};

// Every action, in the order of TMainAction.
const std::array<TMainActionInfo, kMainActionCount>& MainActionTable();
const TMainActionInfo& MainActionInfo(TMainAction action);

// The windows that some actions open and that arrive with later work. While
// a window is missing its action stays disabled, so that no button does
// nothing.
struct TActionFeatures {
  bool Merge = false;
  bool FileProperties = false;
  bool Export = false;
  bool Import = false;
  bool Print = false;
  bool Comment = false;
  bool ProgramSettings = false;
  bool DeviceConfiguration = false;
  bool WebUpdate = false;
};

// The state of the active page as the page reports it.
struct TActivePageState {
  bool Occupied = false;   // busy, recording, or a scan runs
  bool Busy = false;       // a file thread runs
  bool Recording = false;
  bool Modified = false;
  bool FileExists = false;
  bool CanExportView = false;
  bool CanImport = false;
  bool CanPrint = false;
  bool CanConfigure = false;
  bool CanStart = false;
  bool CanContinue = false;
  bool HasComments = false;
  bool HasDmbDevice = false;   // a DIN-Messbus device is among its devices
  bool ToolBoxVisible = true;
};

struct TMainActionInputs {
  bool HasActivePage = false;
  TActivePageState Page;  // ignored without an active page
  int PageCount = 0;
  int ViewMode = 0;  // 0 graph and grid, 1 graph only, 2 grid only
  bool Scanning = false;
  bool RecordingAnywhere = false;
  bool MeasuringPageExists = false;
  bool AboutOpen = false;
  bool HelpAvailable = false;
  TActionFeatures Features;
};

struct TMainActionState {
  bool Enabled = false;
  bool Visible = true;
  bool Checked = false;  // only the tool-box action is checkable here
};

using TMainActionStates = std::array<TMainActionState, kMainActionCount>;

TMainActionStates ComputeMainActionStates(const TMainActionInputs& in);

inline const TMainActionState& StateOf(const TMainActionStates& states, TMainAction action) {
  return states[static_cast<std::size_t>(action)];
}

}  // namespace quorta::gui
