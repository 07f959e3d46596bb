#include "ui/exchange.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "link/serial.h"

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

namespace {

using Clock = std::chrono::steady_clock;

// A reply within this time is waited for without running the event loop:
// far below what the eye sees, and an unpaced Poll then costs no event
// loop pass per read.
constexpr auto kQuietWait = std::chrono::milliseconds(3);
// A wait shorter than this shows no wait cursor, so a quick Poll does not
// make the cursor flicker.
constexpr auto kWaitCursorAfter = std::chrono::milliseconds(100);

ExchangeHook exchangeHook;
bool waiting = false;  // window thread only

struct Deferred {
  QPointer<QObject> context;
  std::function<void()> fn;
};
std::vector<Deferred> deferred;  // window thread only

// Keyboard, mouse, wheel, touch and tablet events: what makes a handler run.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    default: return false;
  }
}

// While it lives, drops every input event the application gets, whether
// it came from the window system or was sent straight to a widget.
class InputBlocker : public QObject {
 public:
  InputBlocker() { qApp->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override { return IsUserInput(event->type()); }
};

// Marks the window thread as waiting; when the outermost wait ends, queues
// what was deferred until then.
class WaitingScope {
 public:
  WaitingScope() : outer_(!waiting) { waiting = true; }
  ~WaitingScope() {
    if (!outer_) return;
    waiting = false;
    for (Deferred& d : std::exchange(deferred, {}))
      if (d.context) QMetaObject::invokeMethod(d.context, std::move(d.fn), Qt::QueuedConnection);
  }
  WaitingScope(const WaitingScope&) = delete;
  WaitingScope& operator=(const WaitingScope&) = delete;

 private:
  const bool outer_;
};

// Runs loop until done() holds: the window paints and its timers fire,
// input is dropped, and the wait cursor shows once the wait has lasted
// kWaitCursorAfter since start. Returns early when the event loop cannot
// run any more (the application is quitting); the caller then waits
// without it.
template <typename Done>
void RunInputBlockedLoop(QEventLoop& loop, Done done, Clock::time_point start) {
  const InputBlocker blocker;
  struct CursorShown {
    bool shown = false;
    ~CursorShown() {
      if (shown) QApplication::restoreOverrideCursor();
    }
  } cursor;
  QTimer cursorTimer;
  cursorTimer.setSingleShot(true);
  QObject::connect(&cursorTimer, &QTimer::timeout, [&cursor] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursor.shown = true;
  });
  const auto left = kWaitCursorAfter - (Clock::now() - start);
  cursorTimer.start(std::max<int>(
      0, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count())));
  while (!done()) {
    // -1: the application quits and no event loop runs any more.
    if (loop.exec() < 0) return;
  }
}

// The one long-lived thread that runs the exchanges, one at a time.
class ExchangeThread {
 public:
  ExchangeThread() = default;
  ~ExchangeThread() {
    {
      const std::lock_guard lk(mutex_);
      quit_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }
  ExchangeThread(const ExchangeThread&) = delete;
  ExchangeThread& operator=(const ExchangeThread&) = delete;

  void Start(TSerial* link, const CommandFrame& frame) {
    {
      const std::lock_guard lk(mutex_);
      if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
      link_ = link;
      frame_ = &frame;
      pending_ = true;
      done_ = false;
      error_ = nullptr;
    }
    wake_.notify_one();
  }
  // True when the exchange ended within the time.
  bool WaitFor(std::chrono::microseconds time) {
    std::unique_lock lk(mutex_);
    return done_cv_.wait_for(lk, time, [this] { return done_; });
  }
  bool Done() {
    const std::lock_guard lk(mutex_);
    return done_;
  }
  // From now on the end of the exchange quits loop; false when it has
  // ended already.
  bool QuitOnEnd(QEventLoop* loop) {
    const std::lock_guard lk(mutex_);
    loop_ = loop;
    return !done_;
  }
  // Waits for the end (if need be) and hands over the outcome.
  exchange::Result Take() {
    std::unique_lock lk(mutex_);
    done_cv_.wait(lk, [this] { return done_; });
    loop_ = nullptr;  // destroying the loop drops a quit still queued
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    return result_;
  }

 private:
  void Loop() {
    std::unique_lock lk(mutex_);
    for (;;) {
      wake_.wait(lk, [this] { return pending_ || quit_; });
      if (quit_) return;
      pending_ = false;
      TSerial* const link = link_;
      const CommandFrame* const frame = frame_;
      lk.unlock();
      exchange::Result result;
      std::exception_ptr error;
      try {
        result = link->Exchange(frame->data(), frame->count);
      } catch (...) {
        error = std::current_exception();
      }
      lk.lock();
      result_ = result;
      error_ = error;
      done_ = true;
      // Posted under the lock: the window thread drops loop_ only under
      // it too, so the loop is alive here.
      if (loop_) QCoreApplication::postEvent(loop_, new QEvent(QEvent::Quit));
      done_cv_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;     // exchange thread: a job or quit
  std::condition_variable done_cv_;  // window thread: the job ended
  bool pending_ = false;
  bool done_ = false;
  bool quit_ = false;
  TSerial* link_ = nullptr;
  const CommandFrame* frame_ = nullptr;
  QEventLoop* loop_ = nullptr;
  exchange::Result result_;
  std::exception_ptr error_;
  std::thread thread_;
};

ExchangeThread& Exchanger() {
  static ExchangeThread thread;
  return thread;
}

}  // namespace

void SetExchangeHookForTesting(ExchangeHook hook) { exchangeHook = std::move(hook); }

bool ExchangeRunning() { return waiting; }

exchange::Result RunExchange(const CommandFrame& frame) {
  if (waiting) {
    // A programming slip (a tick or queued call that did not check
    // ExchangeRunning()): the link runs one exchange at a time.
    qWarning("RunExchange called while an exchange runs; nothing sent");
    return {};
  }
  if (exchangeHook) exchangeHook(frame);
  if (!SerialPort) return {};  // outcome: port closed
  const WaitingScope scope;
  const auto start = Clock::now();
  ExchangeThread& exchanger = Exchanger();
  exchanger.Start(SerialPort, frame);
  if (!exchanger.WaitFor(kQuietWait)) {
    QEventLoop loop;
    if (exchanger.QuitOnEnd(&loop))
      RunInputBlockedLoop(
          loop, [&exchanger] { return exchanger.Done(); }, start);
    return exchanger.Take();
  }
  return exchanger.Take();
}

void PauseWithInputBlocked(std::chrono::milliseconds pause) {
  const WaitingScope scope;
  const auto start = Clock::now();
  const auto end = start + pause;
  {
    QEventLoop loop;
    bool over = false;
    QTimer::singleShot(pause, Qt::PreciseTimer, &loop, [&loop, &over] {
      over = true;
      loop.quit();
    });
    RunInputBlockedLoop(
        loop, [&over] { return over; }, start);
  }
  // The rest, should the timer have been early or the event loop not run.
  std::this_thread::sleep_until(end);
}

void WhenNoExchange(QObject* context, std::function<void()> fn) {
  if (!waiting) {
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
    return;
  }
  deferred.push_back({context, std::move(fn)});
}
