// SPDX-License-Identifier: Apache-2.0
#pragma once
// The frame log: a window of its own beside the main window (so the pages
// stay whole), one row per frame on the line with its decoded meaning.
// Opened with F12 or the "Frame log" button at the end of the status line;
// it keeps its place and size between runs.
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

namespace ui::framelog {

class FrameLogModel;

class FrameLogWindow : public QWidget {
  Q_OBJECT

 public:
  explicit FrameLogWindow(QWidget* mainWindow);
  ~FrameLogWindow() override;

  // The frame tap to add to the link.
  FrameLogModel* Model() const { return model_; }

  // Shows the window (where it was last time) and brings it to the front.
  void ShowAndRaise();
  // The selected rows to the clipboard, tab-separated.
  void CopySelection();
  // Every row in the trace line format; false when the file could not be written.
  bool SaveTo(const QString& path);

  // Puts the "Frame log" button at the right end of the main window's
  // status line (narrowing the line by its width) and binds F12.
  void AddOpener(QWidget* mainWindow, QLabel* statusLine);

  QCheckBox* RevealSecrets = nullptr;
  QPushButton* Pause = nullptr;
  QPushButton* ClearRows = nullptr;
  QPushButton* Copy = nullptr;
  QPushButton* Save = nullptr;
  QLabel* RowCount = nullptr;
  QTableView* Table = nullptr;
  QPushButton* Opener = nullptr;  // on the main window

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void SaveClick();
  void ShowRowCount();
  void RememberGeometry();

  FrameLogModel* model_ = nullptr;
  bool followEnd_ = true;  // the view sticks to the newest row while at the end
};

}  // namespace ui::framelog
