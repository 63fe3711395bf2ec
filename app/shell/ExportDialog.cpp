/*
 * Prepares and runs the save dialog for exporting. Prepare fills in the title, the format filters
 * (picture formats only when exporting the current view), the last used filter, the export folder
 * and a file name taken from the page file. Ask runs the dialog and remembers the chosen filter in
 * filterIndex_ for the next call. It returns the chosen path, or nullopt on cancel.
 */
#include "shell/ExportDialog.h"

#include "settings/ProgSettings.h"

#include <QFileDialog>
#include <QRegularExpression>

#include <filesystem>

namespace quorta::inline gui {
namespace {

// The first extension of a filter such as "JPEG files (*.jpg *.jpeg)".
QString FirstExtension(const QString& filter) {
  // Takes the first "*.ext" word: "JPEG files (*.jpg *.jpeg)" gives "jpg". "All files (*)" has no
  // match and gives an empty suffix.
  const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(filter);
  return match.hasMatch() ? match.captured(1) : QString();
}

}  // namespace

QStringList TExportDialog::Filters(bool currentView) {
  QStringList filters = {QStringLiteral("Spreadsheet files (*.xlsx)"), QStringLiteral("RTF files (*.rtf)"),
                         QStringLiteral("CSV files (*.csv)"), QStringLiteral("XML files (*.xml)"),
                         QStringLiteral("HTML files (*.html)")};
  if (currentView) {
    filters << QStringLiteral("Bitmaps (*.bmp)") << QStringLiteral("JPEG files (*.jpg *.jpeg)")
            << QStringLiteral("GIF images (*.gif)") << QStringLiteral("PNG images (*.png)")
            << QStringLiteral("SVG drawings (*.svg)");
  }
  filters << QStringLiteral("All files (*)");
  return filters;
}

void TExportDialog::Prepare(QFileDialog& dialog, bool currentView, const std::string& pageFile) const {
  dialog.setObjectName(QStringLiteral("prgExportSaveDialog"));
  dialog.setWindowTitle(QString::fromStdString(settings_.GetText(currentView ? 37 : 36)));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The replace question is the program's own (after the dialog).
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  const QStringList filters = Filters(currentView);
  dialog.setNameFilters(filters);
  // The filter chosen last; all data has no picture filters, so a picture
  // filter chosen for the current view falls back to the first.
  const int index = filterIndex_ < filters.size() - 1 ? filterIndex_ : 0;
  dialog.selectNameFilter(filters[index]);
  dialog.setDefaultSuffix(FirstExtension(filters[index]));
  // The lambda captures the dialog by reference. This stays valid because the dialog is also the
  // connection's context and ends it when destroyed.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog](const QString& filter) { dialog.setDefaultSuffix(FirstExtension(filter)); });
  dialog.setDirectory(QString::fromStdString(settings_.ExportFolder()));
  // Proposes the page file's name without folder or extension: "pages/run.txt" gives "run".
  dialog.selectFile(QString::fromStdString(std::filesystem::path(pageFile).stem().string()));
}

std::optional<std::string> TExportDialog::Ask(QWidget* parent, bool currentView, const std::string& pageFile) {
  QFileDialog dialog(parent);
  Prepare(dialog, currentView, pageFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // Looks up the chosen filter in a freshly built list of the same kind. A filter not found (-1)
  // leaves the remembered index unchanged.
  const int index = static_cast<int>(Filters(currentView).indexOf(dialog.selectedNameFilter()));
  if (index >= 0) filterIndex_ = index;
  return dialog.selectedFiles().first().toStdString();
}

}  // namespace quorta::gui
