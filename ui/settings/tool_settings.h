// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QString>

namespace ui::settings {

// Settings of the tool itself (not of the reader), kept in the ini file
// ${XDG_CONFIG_HOME:-~/.config}/uhfdesk/uhfdesk.ini (on Windows
// %APPDATA%\uhfdesk\uhfdesk.ini, beside window.ini). The tool only reads
// them; whoever installs the tool sets them in that file. Only a regular
// file of at most 64 KiB is read; anything else (a FIFO, a device, a
// directory, a huge file) leaves the defaults, with one note on stderr.
inline constexpr char kStartPasswordKey[] = "encryption/startPassword";
inline constexpr char kEmptyPasswordFallbackKey[] = "encryption/emptyPasswordFallback";

// Where the settings file is looked for.
QString ToolSettingsFile();

// The password shown in the encryption field when the window opens, before
// any reader has been checked (default: the reader's factory password).
QString StartPassword();
// The password put into an empty encryption field before "Save" converts it
// (default "0").
QString EmptyPasswordFallback();

}  // namespace ui::settings
