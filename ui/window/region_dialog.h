// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QDialog>
#include <QString>
#include <functional>

#include "reader/regions.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;

namespace ui::window {

// The region the reader stands in, with the antenna's gain and the cable's
// loss, remembered in window.ini. No region (an empty id) checks nothing.
struct RegionChoice {
  QString id;
  reader::Installation installation;
};
RegionChoice StoredRegionChoice();
void StoreRegionChoice(const RegionChoice& choice);
// The chosen region; null for none (or an id this build does not know).
const reader::Region* RegionOf(const RegionChoice& choice);

// "Region…" on the setup page: choose the region, see its channels on the
// reader's grid, and lay its preset onto the page's controls (nothing is
// sent until "Save").
class RegionDialog : public QDialog {
 public:
  using ApplyPreset = std::function<void(const reader::RegionPreset&)>;
  RegionDialog(QWidget* parent, const RegionChoice& choice, ApplyPreset apply);

  RegionChoice Choice() const;

 private:
  void ShowRegion();

  QComboBox* region_;
  QDoubleSpinBox* gain_;
  QDoubleSpinBox* loss_;
  QLabel* facts_;
  QPushButton* applyPreset_;
  ApplyPreset apply_;
};

}  // namespace ui::window
