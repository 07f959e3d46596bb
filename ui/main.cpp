// The program: the operator's window and its message loop.
#include <QApplication>
#include <exception>

#include "ui/main_window.h"
#include "ui/message_box.h"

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

}  // namespace

int main(int argc, char* argv[]) {
  TApplication app(argc, argv);
  TmainFrm mainFrm;
  mainFrm.show();
  return app.exec();
}
