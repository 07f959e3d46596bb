// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the port box on "System setup" offers: COM1 to COM8 first (item i
// opens COM(i+1), so the first eight items mean the same on every system),
// then what is really there: the serial
// devices found (by their stable /dev/serial/by-id name when they have one;
// on Windows the higher COM ports the system lists), the published virtual
// readers, and "Virtual reader", the window's own reader in this process.
// Each item's data is the name to open.
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "port/port_list.h"

class QComboBox;

namespace ui::window {

struct PortChoice {
  QString caption;       // what the list shows, e.g. "USB0 – FT232R USB UART"
  QString name;          // what TSerial::Open takes
  QString note;          // the tooltip: the device and note `uhfctl ports` prints
  QString shortCaption;  // the port alone ("USB0"), for a closed box too narrow for caption
  bool missing = false;  // nothing there to open now; the list shows it greyed
};

inline constexpr int kFixedComChoices = 8;
// The item that starts the window's own virtual reader, and the in-process
// name it serves.
inline constexpr char kVirtualReaderCaption[] = "Virtual reader";
inline constexpr char kVirtualReaderPort[] = "sim";
// The last item, which asks for a reader behind a device server
// (ui/window/network_reader_dialog.h), and its data: no port has that name.
inline constexpr char kNetworkReaderCaption[] = "Network reader\u2026";
inline constexpr char kNetworkReaderItem[] = "?network";
// How many network readers the list remembers.
inline constexpr int kRecentNetworkPorts = 8;

// The choices for a port list as port::ListPorts gives it.
std::vector<PortChoice> PortChoices(const std::vector<port::PortEntry>& entries);

// Refills box from the ports there are now, the network readers used
// recently (newest first) and "Network reader…", keeping the chosen port when
// it is still there (else the first item is chosen); a network reader just
// asked for, not yet connected, stays while it is the chosen one. Missing ports are
// greyed and say so in their tooltip; they stay choosable. Looks in /dev and
// /sys/class/tty unless SetPortRootsForTesting gave other folders.
void RefreshPortBox(QComboBox* box);
void SetPortRootsForTesting(const std::string& devRoot, const std::string& sysClassTty);

// Chooses the item whose name is given; false (and no change) when there
// is none.
bool SelectPort(QComboBox* box, const QString& name);

// The port of the last successful connection, kept in the window's own
// settings (uhfdesk/window.ini in the user's configuration folder); empty
// when none was kept.
QString RememberedPort();
void RememberPort(const QString& name);

// The network readers of the list (kept in the same file, newest first):
// only readers that connected; remembering one puts it first, forgetting
// one takes it off the list.
QStringList RememberedNetworkPorts();
void RememberNetworkPort(const QString& name);
void ForgetNetworkPort(const QString& name);

// The closed box's text for a network reader: its kind before HOST:PORT
// ("TCP 10.0.0.5:4001", "RFC2217 10.0.0.5:4001"), so two readers on one
// HOST:PORT differ.
QString NetworkShortCaption(const QString& name);

}  // namespace ui::window
