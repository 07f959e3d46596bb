// SPDX-License-Identifier: Apache-2.0
#include "ui/window/port_choices.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "port/loopback.h"
#include "port/net_port.h"
#include "port/settings_file.h"
#include "ui/settings/window_state.h"
#include "ui/widgets/port_combo_box.h"

namespace ui::window {

namespace {

std::string devRoot = "/dev";
std::string sysClassTty = "/sys/class/tty";

constexpr char kLastPortKey[] = "connection/lastPort";
constexpr char kNetworkPortsKey[] = "network/recent";

QString Q(const std::string& text) { return QString::fromStdString(text); }

bool IsComName(const std::string& name) { return name.rfind("COM", 0) == 0; }

// "USB0" for /dev/ttyUSB0: the node's name without its "tty".
QString ShortName(const std::string& device) {
  std::string name = std::filesystem::path(device).filename().string();
  if (name.rfind("tty", 0) == 0 && name.size() > 3) name.erase(0, 3);
  return Q(name);
}

QString Caption(const QString& head, const std::string& note) {
  return note.empty() ? head : head + QString::fromUtf8(" \u2013 ") + Q(note);
}

// Nothing to open there now: no device, or a device node that is gone. A
// Windows device name (COMn, \\.\COMn) is only known to exist by opening it.
bool Missing(const port::PortEntry& e) {
  if (e.device.empty()) return true;
  if (e.device == "in-process" || e.device.rfind("\\\\.\\", 0) == 0 || IsComName(e.device))
    return false;
  std::error_code ec;
  return !std::filesystem::exists(e.device, ec);
}

// The tooltip: the device and the note, as `uhfctl ports` prints them.
QString Tip(const std::string& device, const std::string& note, bool missing) {
  QString tip = device.empty() ? QStringLiteral("no device") : Q(device);
  if (!note.empty()) tip += QLatin1Char('\n') + Q(note);
  const bool noteSaysSo =
      note.find("missing") != std::string::npos || note.find("no such") != std::string::npos;
  if (missing && !noteSaysSo) tip += QStringLiteral("\n(missing)");
  return tip;
}

PortChoice Choice(const QString& head, const std::string& open, const port::PortEntry& e,
                  const std::string& device) {
  const bool missing = Missing(e);
  return {Caption(head, e.note), Q(open), Tip(device, e.note, missing), head, missing};
}

// A by-id name is the stable one: it stays the same whichever ttyUSB
// number the adapter gets on the next plug-in.
bool IsById(const std::string& name) { return name.find("/serial/by-id/") != std::string::npos; }

}  // namespace

std::vector<PortChoice> PortChoices(const std::vector<port::PortEntry>& entries) {
  std::vector<PortChoice> fixed, higherCom, devices, readers;
  std::map<std::string, const port::PortEntry*> byIdOf;  // real device -> by-id entry
  for (const auto& e : entries)
    if (IsById(e.name) && !e.device.empty()) byIdOf.emplace(e.device, &e);

  std::set<std::string> shownDevices;
  for (const auto& e : entries) {
    if (IsComName(e.name)) {
      if (fixed.size() < kFixedComChoices) {
        // COM1 to COM8 keep their plain captions.
        PortChoice c = Choice(Q(e.name), e.name, e, e.device);
        c.caption = c.shortCaption;
        fixed.push_back(c);
      } else if (!Missing(e)) {
        // A higher COMn is a per-user link, usually a published virtual
        // reader; on Windows a port the system lists.
        higherCom.push_back(Choice(Q(e.name), e.name, e, e.device));
      }
    } else if (port::IsLoopbackName(e.name)) {
      PortChoice c = Choice(Q(e.name), e.name, e, e.device);
      if (e.name == kVirtualReaderPort)
        c.caption = c.shortCaption = QString::fromLatin1(kVirtualReaderCaption);
      readers.push_back(c);
    } else if (!IsById(e.name)) {
      std::error_code ec;
      const std::string real = std::filesystem::canonical(e.device, ec).string();
      const auto byId = byIdOf.find(ec ? e.device : real);
      const std::string open = byId != byIdOf.end() ? byId->second->name : e.name;
      devices.push_back(Choice(ShortName(e.device), open, e, e.device));
      shownDevices.insert(open);
    }
  }
  // By-id names whose device the scan did not list; a by-id link to a
  // device that is gone has no device and is left out.
  for (const auto& [device, e] : byIdOf)
    if (!shownDevices.count(e->name))
      devices.push_back(Choice(ShortName(device), e->name, *e, device));

  std::vector<PortChoice> choices = fixed;
  for (auto* part : {&higherCom, &devices, &readers})
    choices.insert(choices.end(), part->begin(), part->end());
  return choices;
}

void SetPortRootsForTesting(const std::string& dev, const std::string& sys) {
  devRoot = dev;
  sysClassTty = sys;
}

void RefreshPortBox(QComboBox* box) {
  const QString chosen = box->currentData().toString();
  const QSignalBlocker quiet(box);
  box->clear();
  for (const PortChoice& c : PortChoices(port::ListPorts(devRoot, sysClassTty))) {
    box->addItem(c.caption, c.name);
    const int at = box->count() - 1;
    box->setItemData(at, c.note, Qt::ToolTipRole);
    box->setItemData(at, c.shortCaption, widgets::PortComboBox::kShortCaptionRole);
    box->setItemData(at, c.missing ? QStringLiteral("missing. ") + c.note : c.note,
                     Qt::AccessibleDescriptionRole);
    if (c.missing)
      box->setItemData(at, box->palette().color(QPalette::Disabled, QPalette::Text),
                       Qt::ForegroundRole);
  }
  QStringList networkReaders = RememberedNetworkPorts();
  if (port::ParseNetworkName(chosen.toStdString()) && !networkReaders.contains(chosen))
    networkReaders.prepend(chosen);
  for (const QString& name : networkReaders) {
    box->addItem(name, name);
    box->setItemData(box->count() - 1,
                     name.startsWith(QLatin1String("rfc2217://"))
                         ? QStringLiteral("network reader, RFC 2217 (Telnet COM port)")
                         : QStringLiteral("network reader, raw TCP"),
                     Qt::ToolTipRole);
    box->setItemData(box->count() - 1, NetworkShortCaption(name),
                     widgets::PortComboBox::kShortCaptionRole);
  }
  box->addItem(QString::fromUtf8(kNetworkReaderCaption), QLatin1String(kNetworkReaderItem));
  box->setItemData(box->count() - 1, QStringLiteral("a reader behind a serial device server"),
                   Qt::ToolTipRole);
  box->setItemData(box->count() - 1, QStringLiteral("Network…"),
                   widgets::PortComboBox::kShortCaptionRole);
  if (!SelectPort(box, chosen)) box->setCurrentIndex(0);
  // The box keeps its place and width; the open list is as wide as its
  // longest name.
  int widest = box->width();
  for (int i = 0; i < box->count(); ++i)
    widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)) + 32);
  box->view()->setMinimumWidth(widest);
}

bool SelectPort(QComboBox* box, const QString& name) {
  if (name.isEmpty()) return false;
  const int at = box->findData(name);
  if (at < 0) return false;
  box->setCurrentIndex(at);
  return true;
}

QString RememberedPort() {
  return settings::WindowStateValue(QLatin1String(kLastPortKey)).toString();
}

void RememberPort(const QString& name) {
  settings::StoreWindowState(QLatin1String(kLastPortKey), name);
}

QStringList RememberedNetworkPorts() {
  QStringList names;
  const std::string list =
      settings::WindowStateValue(QLatin1String(kNetworkPortsKey)).toString().toStdString();
  for (const std::string& name : port::RecentNames(
           list, static_cast<std::size_t>(kRecentNetworkPorts),
           [](const std::string& n) { return port::ParseNetworkName(n).has_value(); }))
    names << QString::fromStdString(name);
  return names;
}

namespace {
// One line of names separated by blanks (no name holds one), so uhfctl
// can list them without an INI library.
void StoreNetworkPorts(const QStringList& names) {
  settings::StoreWindowState(QLatin1String(kNetworkPortsKey),
                             names.mid(0, kRecentNetworkPorts).join(QLatin1Char(' ')));
}
}  // namespace

void RememberNetworkPort(const QString& name) {
  QStringList names = RememberedNetworkPorts();
  names.removeAll(name);
  names.prepend(name);
  StoreNetworkPorts(names);
}

void ForgetNetworkPort(const QString& name) {
  QStringList names = RememberedNetworkPorts();
  if (names.removeAll(name) > 0) StoreNetworkPorts(names);
}

QString NetworkShortCaption(const QString& name) {
  const QString kind = name.startsWith(QLatin1String("rfc2217://")) ? QStringLiteral("RFC2217")
                                                                    : QStringLiteral("TCP");
  return kind + QLatin1Char(' ') + name.section(QLatin1String("://"), 1);
}

}  // namespace ui::window
