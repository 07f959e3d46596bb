#pragma once
#include <QString>

// Settings of the tool itself (not of the reader), kept in the user's
// QSettings of organisation and application "uhfdesk" (on Linux the file
// ${XDG_CONFIG_HOME:-~/.config}/uhfdesk/uhfdesk.conf). The tool only reads
// them; whoever installs the tool sets them in that file.
inline constexpr char kStartPasswordKey[] = "encryption/startPassword";
inline constexpr char kEmptyPasswordFallbackKey[] = "encryption/emptyPasswordFallback";

// The password shown in the encryption field when the window opens, before
// any reader has been checked (default: the reader's factory password).
QString StartPassword();
// The password put into an empty encryption field before "Save" converts it
// (default "0").
QString EmptyPasswordFallback();
