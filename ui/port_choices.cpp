#include "ui/port_choices.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "port/loopback.h"
#include "port/net_port.h"
#include "ui/window_state.h"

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
        fixed.push_back({Q(e.name), Q(e.name), Q(e.note)});
      } else if (std::error_code ec; !e.device.empty() && std::filesystem::exists(e.device, ec)) {
        // A higher COMn is a per-user link, usually a published virtual reader.
        higherCom.push_back({Caption(Q(e.name), e.note), Q(e.name), Q(e.device)});
      }
    } else if (port::IsLoopbackName(e.name)) {
      if (e.name == kVirtualReaderPort)
        readers.push_back({QString::fromLatin1(kVirtualReaderCaption), Q(e.name), Q(e.note)});
      else
        readers.push_back({Caption(Q(e.name), e.note), Q(e.name), Q(e.note)});
    } else if (!IsById(e.name)) {
      std::error_code ec;
      const std::string real = std::filesystem::canonical(e.device, ec).string();
      const auto byId = byIdOf.find(ec ? e.device : real);
      const std::string open = byId != byIdOf.end() ? byId->second->name : e.name;
      devices.push_back({Caption(ShortName(e.device), e.note), Q(open), Q(e.device)});
      shownDevices.insert(open);
    }
  }
  // By-id names whose device the scan did not list; a by-id link to a
  // device that is gone has no device and is left out.
  for (const auto& [device, e] : byIdOf)
    if (!shownDevices.count(e->name))
      devices.push_back({Caption(ShortName(device), e->note), Q(e->name), Q(device)});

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
    box->setItemData(box->count() - 1, c.note, Qt::ToolTipRole);
  }
  for (const QString& name : RememberedNetworkPorts()) {
    box->addItem(name, name);
    box->setItemData(box->count() - 1,
                     name.startsWith(QLatin1String("rfc2217://"))
                         ? QStringLiteral("network reader, RFC 2217 (Telnet COM port)")
                         : QStringLiteral("network reader, raw TCP"),
                     Qt::ToolTipRole);
  }
  box->addItem(QString::fromUtf8(kNetworkReaderCaption), QLatin1String(kNetworkReaderItem));
  box->setItemData(box->count() - 1, QStringLiteral("a reader behind a serial device server"),
                   Qt::ToolTipRole);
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

QString RememberedPort() { return WindowStateValue(QLatin1String(kLastPortKey)).toString(); }

void RememberPort(const QString& name) { StoreWindowState(QLatin1String(kLastPortKey), name); }

QStringList RememberedNetworkPorts() {
  QStringList names;
  for (const QString& name :
       WindowStateValue(QLatin1String(kNetworkPortsKey)).toString().split(QLatin1Char(' ')))
    if (port::ParseNetworkName(name.toStdString()) && !names.contains(name)) names << name;
  return names.mid(0, kRecentNetworkPorts);
}

void RememberNetworkPort(const QString& name) {
  QStringList names = RememberedNetworkPorts();
  names.removeAll(name);
  names.prepend(name);
  // One line of names separated by blanks (no name holds one), so uhfctl
  // can list them without an INI library.
  StoreWindowState(QLatin1String(kNetworkPortsKey),
                   names.mid(0, kRecentNetworkPorts).join(QLatin1Char(' ')));
}
