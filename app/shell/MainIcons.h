#pragma once
// The images of the main window's actions: the window system's standard
// icons where one fits, small drawn pictures for the rest.

#include "shell/MainActions.h"

#include <QIcon>

namespace quorta::inline gui {

// A null icon for actions that show no image.
QIcon MainActionIcon(TMainAction action);

// The program's own icon (window and task bar).
QIcon ProgramIcon();

}  // namespace quorta::gui
