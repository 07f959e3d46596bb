// SPDX-License-Identifier: Apache-2.0
#include "ui/framelog/frame_log_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>
#include <set>

#include "ui/framelog/frame_log_model.h"
#include "ui/settings/window_state.h"
#include "ui/widgets/message_box.h"

namespace ui::framelog {

namespace {

constexpr char kGeometryKey[] = "frameLog/geometry";
constexpr int kRowPixels = 18;

}  // namespace

FrameLogWindow::FrameLogWindow(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), model_(new FrameLogModel(this)) {
  setObjectName(QStringLiteral("FrameLog"));
  setWindowTitle(QStringLiteral("Frame log"));

  Pause = new QPushButton(QStringLiteral("Pause"), this);
  Pause->setCheckable(true);
  ClearRows = new QPushButton(QStringLiteral("Clear"), this);
  Copy = new QPushButton(QStringLiteral("Copy"), this);
  Save = new QPushButton(QStringLiteral("Save…"), this);
  RevealSecrets = new QCheckBox(QStringLiteral("Reveal secrets"), this);  // off at every start
  RowCount = new QLabel(this);
  // Their tooltips and accessible names come with the main window's
  // (control_descriptions.cpp), by these names.
  Pause->setObjectName(QStringLiteral("FrameLogPause"));
  ClearRows->setObjectName(QStringLiteral("FrameLogClear"));
  Copy->setObjectName(QStringLiteral("FrameLogCopy"));
  Save->setObjectName(QStringLiteral("FrameLogSave"));
  RevealSecrets->setObjectName(QStringLiteral("FrameLogRevealSecrets"));
  RowCount->setObjectName(QStringLiteral("FrameLogRowCount"));

  Table = new QTableView(this);
  Table->setObjectName(QStringLiteral("FrameLogTable"));
  Table->setModel(model_);
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  Table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Table->setWordWrap(false);
  Table->setShowGrid(false);
  Table->setAlternatingRowColors(true);
  Table->verticalHeader()->hide();
  // Uniform rows: the view never measures a row's contents.
  Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  Table->verticalHeader()->setDefaultSectionSize(kRowPixels);
  Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  Table->horizontalHeader()->setStretchLastSection(true);
  Table->setColumnWidth(FrameLogModel::kTime, 80);
  Table->setColumnWidth(FrameLogModel::kDirection, 36);
  Table->setColumnWidth(FrameLogModel::kBytes, 330);

  auto* buttons = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(Pause), static_cast<QWidget*>(ClearRows),
                     static_cast<QWidget*>(Copy), static_cast<QWidget*>(Save)})
    buttons->addWidget(w);
  buttons->addSpacing(12);
  buttons->addWidget(RevealSecrets);
  buttons->addStretch(1);
  buttons->addWidget(RowCount);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(Table, 1);

  connect(Pause, &QPushButton::toggled, this, [this](bool on) { model_->SetPaused(on); });
  connect(ClearRows, &QPushButton::clicked, model_, &FrameLogModel::Clear);
  connect(Copy, &QPushButton::clicked, this, &FrameLogWindow::CopySelection);
  connect(Save, &QPushButton::clicked, this, &FrameLogWindow::SaveClick);
  connect(RevealSecrets, &QCheckBox::toggled, model_, &FrameLogModel::SetRevealSecrets);
  auto* copyKey = new QShortcut(QKeySequence::Copy, Table);
  copyKey->setContext(Qt::WidgetShortcut);
  connect(copyKey, &QShortcut::activated, this, &FrameLogWindow::CopySelection);

  // Follow the newest row only when the operator has not scrolled away.
  connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
    const QScrollBar* bar = Table->verticalScrollBar();
    followEnd_ = bar->value() >= bar->maximum();
  });
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this] {
    if (followEnd_ && isVisible()) Table->scrollToBottom();
    ShowRowCount();
  });
  connect(model_, &QAbstractItemModel::modelReset, this, &FrameLogWindow::ShowRowCount);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, &FrameLogWindow::ShowRowCount);
  ShowRowCount();

  resize(900, 420);
  if (const QByteArray saved =
          settings::WindowStateValue(QLatin1String(kGeometryKey)).toByteArray();
      !saved.isEmpty())
    restoreGeometry(saved);
}

FrameLogWindow::~FrameLogWindow() {
  if (isVisible()) RememberGeometry();
}

void FrameLogWindow::AddOpener(QWidget* mainWindow, QLabel* statusLine) {
  Opener = new QPushButton(QStringLiteral("Frame log"), mainWindow);
  Opener->setObjectName(QStringLiteral("FrameLogOpener"));
  Opener->setFocusPolicy(Qt::NoFocus);
  const QRect line = statusLine->geometry();
  const int width = Opener->sizeHint().width();
  statusLine->setGeometry(line.x(), line.y(), line.width() - width, line.height());
  Opener->setGeometry(line.right() + 1 - width, line.y(), width, line.height());
  connect(Opener, &QPushButton::clicked, this, &FrameLogWindow::ShowAndRaise);
  auto* key = new QShortcut(QKeySequence(Qt::Key_F12), mainWindow);
  connect(key, &QShortcut::activated, this, &FrameLogWindow::ShowAndRaise);
}

void FrameLogWindow::ShowAndRaise() {
  model_->Flush();
  show();
  raise();
  activateWindow();
  if (followEnd_) Table->scrollToBottom();
}

void FrameLogWindow::CopySelection() {
  std::set<int> rows;
  for (const QModelIndex& index : Table->selectionModel()->selectedIndexes())
    rows.insert(index.row());
  if (rows.empty()) return;
  QApplication::clipboard()->setText(model_->RowsText({rows.begin(), rows.end()}));
}

bool FrameLogWindow::SaveTo(const QString& path) {
  model_->Flush();
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
  const std::string text = model_->TraceText();
  file.write(text.data(), static_cast<qint64>(text.size()));
  return file.commit();
}

void FrameLogWindow::SaveClick() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save frame log"),
                                                    QStringLiteral("frames.log"),
                                                    QStringLiteral("Trace (*.log *.txt)"));
  if (path.isEmpty()) return;
  if (!SaveTo(path)) widgets::ShowMessage(this, QStringLiteral("Could not write %1").arg(path));
}

void FrameLogWindow::ShowRowCount() {
  RowCount->setText(QStringLiteral("%1 rows (newest %2 kept)")
                        .arg(model_->rowCount())
                        .arg(FrameLogModel::kCapacity));
}

void FrameLogWindow::hideEvent(QHideEvent* event) {
  RememberGeometry();
  QWidget::hideEvent(event);
}

void FrameLogWindow::RememberGeometry() {
  settings::StoreWindowState(QLatin1String(kGeometryKey), saveGeometry());
}

}  // namespace ui::framelog
