#pragma once
// The one-column list of devices that the log import and configuration
// windows choose a device from: no headers, one whole row selected at a time,
// nothing editable.

class QTableWidget;
class QWidget;

namespace quorta::inline gui {

QTableWidget* NewDeviceListGrid(QWidget* parent);

}  // namespace quorta::gui
