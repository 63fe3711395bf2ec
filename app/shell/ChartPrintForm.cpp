/*
 * Builds the chart print dialog and turns its controls into printed sheets. CreateControls
 * connects each margin spin box, the orientation buttons and the show-margins box to
 * updatePreview, which makes the preview widget call PaintPreview on its own A4 printer.
 * PaintPreview and PrintTo both measure the drawing area with MarginArea from the current spin box
 * values and draw through DrawChart. The page buttons move the chart's own page and refresh the
 * label and preview, while PrintTo steps the chart through the range and then puts back the page
 * that was shown. Any way of closing the window passes through done, which writes the margins back
 * into the settings.
 */
#include "shell/ChartPrintForm.h"

#include "platform/UserInterface.h"
#include "settings/ProgSettings.h"
#include "shell/DataFrame.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace quorta::inline gui {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

QRectF MarginArea(const QRectF& sheet, const TPrintMargins& margins) {
  // Each margin is a percentage of the sheet side it lies along: a sheet 1000 wide with Left 10
  // and Right 20 gives an area starting at x 100 and 700 wide.
  const double left = sheet.width() * margins.Left / 100.0;
  const double right = sheet.width() * margins.Right / 100.0;
  const double top = sheet.height() * margins.Top / 100.0;
  const double bottom = sheet.height() * margins.Bottom / 100.0;
  // Where two opposite margins together pass 100 percent, the size is held at 0 rather than going
  // negative.
  return QRectF(sheet.left() + left, sheet.top() + top, std::max(0.0, sheet.width() - left - right),
                std::max(0.0, sheet.height() - top - bottom));
}

TChartPrintForm::TChartPrintForm(TProgSettings& settings, TDataFrame& chart, std::string title, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      chart_(chart),
      title_(std::move(title)),
      previewPrinter_(std::make_unique<QPrinter>(QPrinter::ScreenResolution)) {
  setObjectName(QStringLiteral("ChartPrintForm"));
  setWindowTitle(Q(settings_.GetText(10000)));
  // Full page puts the painter's origin at the paper's corner, so the sheet rectangle from
  // fullRectPixels, based at 0,0, is where the margin area is measured.
  previewPrinter_->setFullPage(true);
  previewPrinter_->setPageSize(QPageSize(QPageSize::A4));
  CreateControls();
  // Needs pageLabel_, so it must come after CreateControls.
  UpdatePageLabel();
  printButton_->setFocus();
}

TChartPrintForm::~TChartPrintForm() = default;

void TChartPrintForm::CreateControls() {
  preview_ = new QPrintPreviewWidget(previewPrinter_.get(), this);
  preview_->setObjectName(QStringLiteral("printTeePreviewPanel"));
  preview_->setMinimumSize(420, 480);
  // Every updatePreview call below repaints the preview through PaintPreview.
  connect(preview_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) { PaintPreview(printer); });

  auto* orientation = new QGroupBox(Q(settings_.GetText(10001)), this);
  orientation->setObjectName(QStringLiteral("printOrientAdvOfficeRadioGroup"));
  portrait_ = new QRadioButton(Q(settings_.GetText(10002)), orientation);
  landscape_ = new QRadioButton(Q(settings_.GetText(10003)), orientation);
  portrait_->setChecked(true);
  auto* orientationLayout = new QVBoxLayout(orientation);
  orientationLayout->addWidget(portrait_);
  orientationLayout->addWidget(landscape_);
  // Only landscape is connected: the two buttons are exclusive within their group, so checking
  // either one toggles landscape.
  connect(landscape_, &QRadioButton::toggled, this, [this](bool on) {
    previewPrinter_->setPageOrientation(on ? QPageLayout::Landscape : QPageLayout::Portrait);
    preview_->updatePreview();
  });

  auto* marginsGroup = new QGroupBox(Q(settings_.GetText(10004)), this);
  marginsGroup->setObjectName(QStringLiteral("printMarginsAdvGroupBox"));
  auto* marginsLayout = new QGridLayout(marginsGroup);
  // The order left, top, right, bottom is the index order of margins_, of MarginEdit and of the
  // fields of TPrintMargins.
  const int values[4] = {settings_.MrgLeft(), settings_.MrgTop(), settings_.MrgRight(), settings_.MrgBottom()};
  const char* names[4] = {"leftAdvSpinEdit", "topAdvSpinEdit", "rightAdvSpinEdit", "bottomAdvSpinEdit"};
  // Row and column of each box, laid out as a cross: left and right on the middle row, top above
  // them and bottom below.
  const int places[4][2] = {{1, 0}, {0, 1}, {1, 2}, {2, 1}};
  for (int side = 0; side < 4; ++side) {
    auto* edit = new QSpinBox(marginsGroup);
    edit->setObjectName(QString::fromLatin1(names[side]));
    edit->setRange(0, 100);
    // A stored margin outside 0..100 is brought into the spin box range.
    edit->setValue(std::clamp(values[side], 0, 100));
    marginsLayout->addWidget(edit, places[side][0], places[side][1]);
    connect(edit, &QSpinBox::valueChanged, this, [this] { preview_->updatePreview(); });
    margins_[side] = edit;
  }
  showMargins_ = new QCheckBox(Q(settings_.GetText(10005)), this);
  showMargins_->setObjectName(QStringLiteral("printShowMarginsAdvOfficeCheckBox"));
  showMargins_->setChecked(true);
  connect(showMargins_, &QCheckBox::toggled, this, [this] { preview_->updatePreview(); });

  pagesGroup_ = new QGroupBox(Q(settings_.GetText(130)), this);
  pagesGroup_->setObjectName(QStringLiteral("PrintPagesAdvGroupBox"));
  allPages_ = new QRadioButton(Q(settings_.GetText(131)), pagesGroup_);
  currentPage_ = new QRadioButton(Q(settings_.GetText(132)), pagesGroup_);
  fromTo_ = new QRadioButton(Q(settings_.GetText(133)), pagesGroup_);
  allPages_->setChecked(true);
  fromEdit_ = new QLineEdit(QStringLiteral("1"), pagesGroup_);
  fromEdit_->setObjectName(QStringLiteral("FromPageAdvEdit"));
  // The edits start at 1 and the page count, so the from/to choice covers the whole chart until it
  // is changed.
  toEdit_ = new QLineEdit(QString::number(chart_.PageCount()), pagesGroup_);
  toEdit_->setObjectName(QStringLiteral("ToPageAdvEdit"));
  pageLabel_ = new QLabel(pagesGroup_);
  pageLabel_->setObjectName(QStringLiteral("PageLabel"));
  auto* pagesLayout = new QGridLayout(pagesGroup_);
  pagesLayout->addWidget(allPages_, 0, 0, 1, 4);
  pagesLayout->addWidget(currentPage_, 1, 0, 1, 4);
  pagesLayout->addWidget(fromTo_, 2, 0);
  pagesLayout->addWidget(fromEdit_, 2, 1);
  pagesLayout->addWidget(new QLabel(Q(settings_.GetText(134)), pagesGroup_), 2, 2);
  pagesLayout->addWidget(toEdit_, 2, 3);
  auto* buttons = new QHBoxLayout;
  const char* arrows[4] = {"|<", "<", ">", ">|"};
  for (int move = 0; move < 4; ++move) {
    auto* button = new QToolButton(pagesGroup_);
    button->setText(QString::fromLatin1(arrows[move]));
    // Texts 10010 to 10013 follow the move index that MovePage takes.
    button->setToolTip(Q(settings_.GetText(10010 + move)));
    connect(button, &QToolButton::clicked, this, [this, move] { MovePage(move); });
    buttons->addWidget(button);
  }
  pagesLayout->addLayout(buttons, 3, 0, 1, 4);
  pagesLayout->addWidget(pageLabel_, 4, 0, 1, 4);
  // The group is shown only for a paged chart; RequestedRange treats a hidden group as all pages.
  pagesGroup_->setVisible(chart_.PageCount() > 1);

  printButton_ = new QPushButton(Q(settings_.GetText(10006)), this);
  printButton_->setObjectName(QStringLiteral("printAdvGlowButton"));
  auto* closeButton = new QPushButton(Q(settings_.GetText(10007)), this);
  closeButton->setObjectName(QStringLiteral("closeAdvGlowButton"));
  connect(printButton_, &QPushButton::clicked, this, [this] { Print(); });
  connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* side = new QVBoxLayout;
  side->addWidget(orientation);
  side->addWidget(marginsGroup);
  side->addWidget(showMargins_);
  side->addWidget(pagesGroup_);
  side->addStretch();
  side->addWidget(printButton_);
  side->addWidget(closeButton);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(preview_, 1);
  layout->addLayout(side);
}

TPrintMargins TChartPrintForm::Margins() const {
  return {margins_[0]->value(), margins_[1]->value(), margins_[2]->value(), margins_[3]->value()};
}

// A side outside 0..3 gives nullptr.
QSpinBox* TChartPrintForm::MarginEdit(int side) const { return side >= 0 && side < 4 ? margins_[side] : nullptr; }

TPageRange TChartPrintForm::RequestedRange() const {
  // A page count below 1 counts as 1, so a chart without pages gives the range 1..1.
  const int count = std::max(1, chart_.PageCount());
  // isVisibleTo asks about visibility within this window, so the answer is the same before the
  // window is shown on screen.
  if (!pagesGroup_->isVisibleTo(this) || allPages_->isChecked()) return {1, count};
  if (currentPage_->isChecked()) return {chart_.Page(), chart_.Page()};
  bool fromIsNumber = false;
  bool toIsNumber = false;
  const int from = fromEdit_->text().trimmed().toInt(&fromIsNumber);
  const int to = toEdit_->text().trimmed().toInt(&toIsNumber);
  // The range is neither clamped nor ordered here. From "3" and an empty To on a five-page chart
  // gives 3..5; non-numeric text in From gives 1.
  return {fromIsNumber ? from : 1, toIsNumber ? to : count};
}

// Previous stops at page 1 and next at the page count. An unknown move returns without refreshing
// anything.
void TChartPrintForm::MovePage(int move) {
  const int page = chart_.Page();
  switch (move) {
    case 0: chart_.SetPage(1); break;
    case 1: if (page >= 2) chart_.SetPage(page - 1); break;
    case 2: if (page < chart_.PageCount()) chart_.SetPage(page + 1); break;
    case 3: chart_.SetPage(chart_.PageCount()); break;
    default: return;
  }
  UpdatePageLabel();
  preview_->updatePreview();
}

void TChartPrintForm::UpdatePageLabel() {
  pageLabel_->setText(Q(settings_.GetText(108) + " " + std::to_string(chart_.Page()) + " " + settings_.GetText(109) +
                        " " + std::to_string(chart_.PageCount())));
}

void TChartPrintForm::DrawChart(QCPPainter& painter, const QRectF& area) {
  QCustomPlot& plot = *chart_.Chart();
  // A plot that has no size yet is drawn at 800 by 500, which also keeps the scale below from
  // dividing by zero.
  const QSize size = plot.size().isEmpty() ? QSize(800, 500) : plot.size();
  // The chart drawn at its own size, stretched into the area.
  painter.save();
  painter.translate(area.topLeft());
  // The two axes scale separately, so the aspect is not kept: a plot of 800 by 500 drawn into an
  // area of 700 by 900 scales by 0.875 across and 1.8 down.
  painter.scale(area.width() / size.width(), area.height() / size.height());
  plot.toPainter(&painter, size.width(), size.height());
  painter.restore();
}

void TChartPrintForm::PaintPreview(QPrinter* printer) {
  QCPPainter painter(printer);
  const QRectF sheet = printer->pageLayout().fullRectPixels(printer->resolution());
  const QRectF area = MarginArea(QRectF(QPointF(0, 0), sheet.size()), Margins());
  DrawChart(painter, area);
  // The dashed outline is drawn in the preview only; PrintTo never draws it.
  if (showMargins_->isChecked()) {
    painter.setPen(QPen(Qt::gray, 0, Qt::DashLine));
    painter.drawRect(area);
  }
}

bool TChartPrintForm::PrintTo(QPrinter& printer) {
  TPageRange range = RequestedRange();
  // This check runs before clamping, so 5 to 2 is refused even on a two-page chart.
  if (range.To < range.From) {
    settings_.MsgBox(10009, mkError, mbOK);
    return false;
  }
  const int count = std::max(1, chart_.PageCount());
  // Clamping comes after the order check: 0 to 99 on a five-page chart prints 1..5, and 7 to 9
  // prints page 5 alone.
  range.From = std::clamp(range.From, 1, count);
  range.To = std::clamp(range.To, 1, count);
  // The same full-page geometry as the preview printer, so the sheet matches what the preview
  // showed.
  printer.setFullPage(true);
  printer.setPageOrientation(landscape_->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
  // The document name is the title's file name without its extension.
  printer.setDocName(Q(std::filesystem::path(title_).stem().string()));
  QCPPainter painter;
  // When the printer cannot be painted on, nothing is drawn and the chart's page is left as it
  // was.
  if (!painter.begin(&printer)) return false;
  // SetPage changes what the chart shows, so the page on view is kept here and restored once
  // printing ends.
  const int shown = chart_.Page();
  const QRectF sheet = printer.pageLayout().fullRectPixels(printer.resolution());
  const QRectF area = MarginArea(QRectF(QPointF(0, 0), sheet.size()), Margins());
  for (int page = range.From; page <= range.To; ++page) {
    // New sheets go between pages only, so the first page does not follow a blank sheet.
    if (page > range.From) printer.newPage();
    chart_.SetPage(page);
    DrawChart(painter, area);
  }
  painter.end();
  chart_.SetPage(shown);
  return true;
}

void TChartPrintForm::Print() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  const int count = std::max(1, chart_.PageCount());
  dialog.setMinMax(1, count);
  const TPageRange range = RequestedRange();
  // The dialog opens with the window's requested range, each end clamped into 1..page count.
  printer.setFromTo(std::clamp(range.From, 1, count), std::clamp(range.To, 1, count));
  // Cancelling the dialog prints nothing.
  if (dialog.exec() != QDialog::Accepted) return;
  PrintTo(printer);
}

// Close calls accept, and Escape and the window's close box end in reject; all of these reach
// done, so the margins are saved whatever the result.
void TChartPrintForm::done(int result) {
  const TPrintMargins margins = Margins();
  settings_.SetMrgLeft(margins.Left);
  settings_.SetMrgRight(margins.Right);
  settings_.SetMrgTop(margins.Top);
  settings_.SetMrgBottom(margins.Bottom);
  QDialog::done(result);
}

}  // namespace quorta::gui
