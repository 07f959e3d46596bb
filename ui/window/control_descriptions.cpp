// SPDX-License-Identifier: Apache-2.0
#include "ui/window/control_descriptions.h"

#include <QWidget>

namespace ui::window {

namespace {

// One row ties a control to its two texts. DescribeControls() walks the rows in order, looks each
// control up by object name and copies the texts into the widget, so a new control gets its texts
// from a new row with no other code. A control should have one row: with two, the later row's
// spoken name would replace the first, while the first row's tooltip would stay.
struct Description {
  // Must equal the widget's objectName in full, including case: "Connect" and "DisConnect" are
  // separate rows, and "Clear" does not match "FrameLogClear". Renaming a widget means renaming it
  // here as well.
  const char* control;  // object name
  // Heard without the page around it, so it carries what the layout would otherwise tell: "Wiegand
  // pulse width in tens of microseconds" includes the unit, and "Current address, high byte" tells
  // one address box from the other.
  const char* name;     // what a screen reader says
  // The keys in parentheses are plain text; nothing here binds them. A shortcut changed on a
  // control has to be changed here too. The same key may stand in several rows, as Alt+R does for
  // "ReadPara", "Identify6C" and "btnRead".
  const char* tip;      // the tooltip
};

// clang-format off
const Description kDescriptions[] = {
  // The window frame.
  {"PageControl1", "Pages", "The reader's pages and the tag table"},
  {"StatusLine", "Status", "The port, address and version of the connected reader, and how the last exchange ended"},
  {"FrameLogOpener", "Frame log", "Every frame on the line, decoded (F12)"},

  // System setup: the reader's parameter block.
  {"WorkMode", "Work mode", "How the reader reads tags: on its own timing, on a trigger, or on command"},
  {"ReadInterval", "Read interval in milliseconds", "Pause between two timed reads, in ms"},
  {"OutputMode", "COM type", "Where and how the reader sends what it reads"},
  {"Trigger", "Trigger mode", "Whether a trigger input starts a read"},
  {"Offset", "Wiegand start byte", "First EPC byte sent on the Wiegand output"},
  {"OutInterval", "Wiegand interval in tens of milliseconds", "Pause between two Wiegand outputs, in units of 10 ms"},
  {"PulseWidth", "Wiegand pulse width in tens of microseconds", "Width of a Wiegand pulse, in units of 10 us"},
  {"PulsePeriod", "Wiegand pulse period in hundreds of microseconds", "Period of the Wiegand pulses, in units of 100 us"},
  {"optEncrypt1", "Encryption disabled", "The reader reads tags without the password"},
  {"optEncrypt2", "Encryption enabled", "The reader reads only tags encrypted with the password"},
  {"txtPassword", "Password", "The encryption password (hidden; the eye shows it)"},
  {"ParameterOriginLine", "Where the values come from", "Where the values on this page come from: the factory defaults, a reader (which, and when) or your edits. Save sends them as they are"},
  {"ReadOnConnect", "Check reader on connect", "Read the reader's parameters into this page after every Connect reader"},
  {"VerNumber", "Reader version", "The version the reader reported when connected"},
  {"IDInterval", "Anti-collision period in seconds", "Time before the same tag is reported again, in s"},
  {"CBAntenna1", "Antenna 1", "Read with antenna 1"},
  {"CBAntenna2", "Antenna 2", "Read with antenna 2"},
  {"CBAntenna3", "Antenna 3", "Read with antenna 3"},
  {"CBAntenna4", "Antenna 4", "Read with antenna 4"},
  {"Power", "Antenna power rating", "Transmit power step, 0 (lowest) to 30 (highest)"},
  {"bzz1", "Buzzer on", "The reader beeps on each read"},
  {"bzz2", "Buzzer off", "The reader reads silently"},
  {"Check6C", "EPC single card", "Read one EPC Gen 2 tag at a time"},
  {"Check6B", "18000-6B", "Read ISO 18000-6B tags"},
  {"Check6C_multi", "EPC multiple cards", "Read several EPC Gen 2 tags at once"},
  {"Check6C6B", "6B and 6C", "Read both 18000-6B and EPC Gen 2 tags"},
  {"FreqOption1", "Fixed frequency", "Transmit on one channel only"},
  {"FixFreq", "Fixed frequency channel", "The one channel used with a fixed frequency"},
  {"FreqOption2", "Hopping frequency spread spectrum", "Hop between the six channels below"},
  {"Hop1", "Spectrum 1", "First hopping channel"},
  {"Hop2", "Spectrum 2", "Second hopping channel"},
  {"Hop3", "Spectrum 3", "Third hopping channel"},
  {"Hop4", "Spectrum 4", "Fourth hopping channel"},
  {"Hop5", "Spectrum 5", "Fifth hopping channel"},
  {"Hop6", "Spectrum 6", "Sixth hopping channel"},
  {"com_port", "COM port", "The port the reader is on; point at an item for its device (greyed: not there now)"},
  {"Connect", "Connect reader", "Open the port and identify the reader (Alt+C)"},
  {"DisConnect", "Disconnect", "Close the port (Alt+D)"},
  {"ReadPara", "Check reader", "Read the reader's parameters into this page (Alt+R)"},
  {"WritePara", "Save", "Write this page's parameters to the reader (Alt+S)"},
  {"DefaultPara", "Default", "Fill this page with the factory defaults; Save writes them (Alt+F)"},

  // EPC(GEN 2) Single.
  {"Identify6C", "Read EPC", "Read the EPC of the tag in the field (Alt+R)"},
  {"ID6C", "EPC", "The EPC read from the tag"},
  {"Read6CMem", "Read bank", "The tag memory bank to read"},
  {"Read6CAddr", "Read start", "The word to start reading from"},
  {"Read6CLength", "Read length in bytes", "How many bytes to read"},
  {"Read6CData", "Read data", "The bytes read, in hexadecimal"},
  {"Read6C", "Read memory", "Read the chosen bytes from the tag (Alt+D)"},
  {"Write6CMem", "Edit bank", "The tag memory bank to write"},
  {"Write6CAddr", "Edit start", "The word to start writing at"},
  {"Write6CLength", "Edit length in bytes", "How many bytes to write"},
  {"Write6CData", "Edit data", "The bytes to write, hexadecimal pairs such as 01 02"},
  {"Write6C", "Edit", "Write the data to the tag; the status line says what went where (Alt+E)"},
  {"ComposeEpc", "Compose EPC", "Fill the edit data with a GS1 EPC made from a GS1 key and serial; then press Edit (Alt+P)"},

  // EPC(GEN2) Multi.
  {"txtMulti", "Poll interval in milliseconds", "Pause between two reads while Poll is on, in ms"},
  {"btnPoll", "Poll", "Read again and again at the interval until switched off (Alt+P)"},
  {"btnRead", "Read tags", "Read the tags in the field once (Alt+R, F5)"},
  {"Clear", "Clear list", "Empty the list and start numbering at 1 again (Alt+C)"},
  {"listData", "Tags read", "One numbered line per tag record read"},

  // Device Address.
  {"edtOldSerialNo1", "Current address, high byte", "The reader's address as read at connect (hexadecimal)"},
  {"edtOldSerialNo2", "Current address, low byte", "The reader's address as read at connect (hexadecimal)"},
  {"edtNewSerialNo1", "New address, high byte", "The address to give the reader (hexadecimal)"},
  {"edtNewSerialNo2", "New address, low byte", "The address to give the reader (hexadecimal)"},
  {"btnSetAddress", "Edit address", "Give the reader the new address; Connect reader reaches it there (Alt+E)"},

  // Card Security.
  {"btnSecurity", "Security", "Encrypt the tag in the field (Alt+S)"},
  {"SecurityLabel", "Security result", "Whether the last encryption succeeded"},

  // Tag table.
  {"TagFilter", "Filter tags", "Show only the tags whose EPC or GS1 identity contains this text (^E200: EPCs starting with E200)"},
  {"ResetCounts", "Reset counts", "Forget every tag and its read count"},
  {"ExportCsv", "Export CSV", "Save the table as a CSV file"},
  {"TagSummary", "Tag summary", "How many distinct tags and reads the table holds"},
  {"TagView", "Tags seen", "One row per distinct tag: its EPC, reads, first and last time seen, and reads per second"},

  // Frame log.
  {"FrameLogPause", "Pause", "Stop adding frames to the log; frames on the line go on"},
  {"FrameLogClear", "Clear log", "Empty the log"},
  {"FrameLogCopy", "Copy", "Copy the chosen rows as text (Ctrl+C)"},
  {"FrameLogSave", "Save log", "Save the whole log as a text file"},
  {"FrameLogRevealSecrets", "Reveal secrets", "Show passwords in the frames instead of masking them"},
  {"FrameLogRowCount", "Row count", "Rows in the log and how many it keeps"},
  {"FrameLogTable", "Frames", "Every frame on the line: time, direction, bytes and meaning"},
};
// clang-format on

}  // namespace

// Makes a single pass over the widgets that exist at the time of the call, so a control created
// later gets neither text. The window must not be null, as its object name is read for each row. A
// second call would set the spoken names again but leave the tooltips from the first in place.
void DescribeControls(QWidget* window) {
  for (const Description& d : kDescriptions) {
    const QString control = QLatin1String(d.control);
    // findChild() searches the descendants at every depth but not the window itself, so the
    // window's own name is compared first. Only widgets count: a timer or layout of the same name
    // is passed over. Should two widgets share a name, just one of them gets the texts.
    QWidget* widget =
        window->objectName() == control ? window : window->findChild<QWidget*>(control);
    // The row is skipped without a message, so a misspelt name in the table looks the same as a
    // control that is absent. After adding a row, check that the tooltip shows.
    if (!widget) continue;  // a control this build leaves out
    // Set unconditionally, so the table wins over a spoken name given earlier. Both texts are read
    // as UTF-8 and may hold characters beyond ASCII, whereas the object name above is read as
    // Latin-1.
    widget->setAccessibleName(QString::fromUtf8(d.name));
    // A tooltip that is already there stays, since it may tell more than the fixed text:
    // TmainFrm::ConnectClick(), for one, puts the status line's current text into its tooltip.
    // Code that sets a tooltip after this call simply replaces the one from the table.
    if (widget->toolTip().isEmpty()) widget->setToolTip(QString::fromUtf8(d.tip));
  }
}

}  // namespace ui::window
