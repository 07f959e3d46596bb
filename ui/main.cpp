// SPDX-License-Identifier: Apache-2.0
// The program: the operator's window and its message loop.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <exception>

#include "uhf_version.h"
#include "ui/widgets/message_box.h"
#include "ui/window/main_window.h"

using ui::widgets::ShowMessage;

namespace {

// Handlers report every outcome themselves and never throw; this is only the
// last net that keeps an unexpected exception (say, out of memory) from
// unwinding through Qt, which cannot take it.
class TApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      ShowMessage(activeWindow(), QString::fromLocal8Bit(e.what()));
    } catch (...) {
      ShowMessage(activeWindow(), QStringLiteral("Unexpected error"));
    }
    return false;
  }
};

// --version and --help are answered before the application object exists,
// so they work without a display (as in a package check). Returns -1 when
// the window is to open.
int AnswerWithoutWindow(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("uhfdesk %s\n", UHF_VERSION);
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
          "usage: uhfdesk [Qt options]\n"
          "  Opens the window for driving a UHF RFID reader on COM1 to COM8, a serial\n"
          "  device found on this machine, or the window's own virtual reader.\n"
          "  --version   the program's version\n"
          "  --help      this text\n"
          "Qt's own options (-platform NAME, -style NAME, ...) are taken as usual.\n");
      return 0;
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const int status = AnswerWithoutWindow(argc, argv); status >= 0) return status;
  TApplication app(argc, argv);
  TmainFrm mainFrm;
  mainFrm.show();
  return app.exec();
}
