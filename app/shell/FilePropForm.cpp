/*
 * Shows the properties of one data file as a two-column, read-only table of labels and values,
 * with an OK button. Open refills the table from the record each time, then applies the style and
 * the texts. A click on the folder value goes to the folder opener, which by default opens the
 * folder on the desktop and otherwise leads to message 4506 when it fails.
 */
#include "shell/FilePropForm.h"

#include "datafiles/FileHandling.h"
#include "platform/UserInterface.h"
#include "settings/ProgSettings.h"
#include "shell/Style.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace quorta::inline gui {
namespace {

namespace fs = std::filesystem;
constexpr int kMargin = 8;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Desktops offer no common way to select a file in a folder view, so the
// folder itself is opened.
bool OpenFolderInFileManager(const std::string& folder, const std::string&) {
  // The file name is ignored; only the folder is opened.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(Q(folder)));
}

}  // namespace

TFilePropForm::TFilePropForm(TProgSettings& settings, const TFileDataRec& rec, QWidget* parent,
                             TFolderOpener openFolder)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      settings_(settings),
      rec_(rec),
      openFolder_(openFolder ? std::move(openFolder) : TFolderOpener(OpenFolderInFileManager)) {
  setObjectName(QStringLiteral("FilePropForm"));
  setModal(true);
  setSizeGripEnabled(true);
  setMinimumSize(kMinWidth, kMinHeight);
  resize(520, 220);

  grid_ = new QTableWidget(kRowCount, 2, this);
  grid_->setObjectName(QStringLiteral("filePropAdvStringGrid"));
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setColumnWidth(0, kLabelColumnWidth);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::NoSelection);
  // Without mouse tracking, cellEntered fires only while a button is pressed, so the hand cursor
  // over the folder would not appear.
  grid_->setMouseTracking(true);
  connect(grid_, &QTableWidget::cellEntered, this, [this](int row, int column) {
    if (row == rowFolder && column == 1)
      grid_->viewport()->setCursor(Qt::PointingHandCursor);
    else
      grid_->viewport()->unsetCursor();
  });
  connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int column) {
    if (row == rowFolder && column == 1) FolderClicked();
  });

  okButton_ = new QPushButton(this);
  okButton_->setObjectName(QStringLiteral("OKAdvGlowButton"));
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(kMargin);
  layout->addWidget(grid_, 1);
  layout->addLayout(buttons);
}

QString TFilePropForm::SizeText(std::uintmax_t bytes, const QLocale& locale, const std::string& unit) {
  QLocale grouped = locale;
  // Group separators are switched on even if the given locale omits them. Example: 1234567 with a
  // German locale and the unit "bytes" gives "1.234.567 bytes".
  grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
  return grouped.toString(static_cast<qulonglong>(bytes)) + QLatin1Char(' ') + Q(unit);
}

int TFilePropForm::Execute() {
  Open();
  return exec();
}

void TFilePropForm::Open() {
  Fill();
  ApplyStyle(*this, settings_.StyleIndex());
  setWindowTitle(Q(settings_.GetText(4500)));
  okButton_->setText(Q(settings_.GetText(10007)));
}

void TFilePropForm::Fill() {
  // Drops the items of an earlier showing, since the record is read anew each time.
  grid_->clearContents();
  const fs::path file(rec_.FileName);
  std::error_code error;
  // The error-code overload does not throw; a missing or unreadable file leaves the size cell
  // empty.
  const std::uintmax_t size = fs::file_size(file, error);
  const QString values[kRowCount] = {
      Q(file.filename().string()), Q(file.parent_path().string()),
      error ? QString() : SizeText(size, QLocale(), settings_.GetText(4505)), Q(rec_.FileKind)};
  for (int row = 0; row < kRowCount; ++row) {
    // Label texts follow the row order: 4501 for the name through 4504 for the creator.
    auto* label = new QTableWidgetItem(Q(settings_.GetText(4501 + row)));
    label->setFlags(Qt::ItemIsEnabled);
    grid_->setItem(row, 0, label);
    auto* value = new QTableWidgetItem(values[row]);
    value->setFlags(Qt::ItemIsEnabled);
    grid_->setItem(row, 1, value);
  }
  // The folder value is drawn as a link, matching the hand cursor and the click handling set up in
  // the constructor.
  QTableWidgetItem* folder = grid_->item(rowFolder, 1);
  QFont font = folder->font();
  font.setUnderline(true);
  folder->setFont(font);
  folder->setForeground(QColor(Qt::blue));
}

void TFilePropForm::FolderClicked() {
  const fs::path file(rec_.FileName);
  // The folder and the bare file name go separately, e.g. "/data" and "run1.dat" for
  // "/data/run1.dat".
  if (!openFolder_(file.parent_path().string(), file.filename().string())) settings_.MsgBox(4506, mkError, mbOK);
}

}  // namespace quorta::gui
