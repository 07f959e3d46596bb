#include "ui/window/exchange_runner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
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
std::vector<Deferred> deferred;         // window thread only
std::vector<const void*> deferredKeys;  // of WhenNoExchangeOnce, during this wait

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

// Input that came during a wait: delivered, in order, once the wait is
// over. Repeats of a button's press during one wait are dropped with
// their releases, so impatient clicks count once.
struct HeldInput {
  QPointer<QObject> receiver;
  std::unique_ptr<QEvent> event;
};
std::vector<HeldInput> heldInput;                    // window thread only
std::vector<QPointer<QAbstractButton>> pressedOnce;  // buttons pressed during this wait
std::vector<QPointer<QAbstractButton>> repeatsOpen;  // a dropped repeat whose release follows

bool Holds(const std::vector<QPointer<QAbstractButton>>& buttons, const QAbstractButton* button) {
  return std::any_of(buttons.begin(), buttons.end(),
                     [button](const QPointer<QAbstractButton>& b) { return b == button; });
}

bool IsButtonKey(QEvent* event) {
  const int key = static_cast<QKeyEvent*>(event)->key();
  return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter ||
         key == Qt::Key_Select;
}

// The widget of a top-level window (the window system hands input to it).
QWidget* WidgetOf(QWindow* window) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowHandle() == window) return top;
  return nullptr;
}

// The button an event presses or releases, if any: for the mouse the one
// under the pointer, for keys the receiver or the focus.
QAbstractButton* ButtonOf(QObject* receiver, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(receiver);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return nullptr;
      if (!widget)
        if (auto* window = qobject_cast<QWindow*>(receiver)) widget = WidgetOf(window);
      if (widget)
        if (QWidget* child = widget->childAt(mouse->position().toPoint())) widget = child;
      break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      if (!IsButtonKey(event)) return nullptr;
      if (!widget) widget = QApplication::focusWidget();
      break;
    case QEvent::Shortcut: break;
    default: return nullptr;
  }
  return qobject_cast<QAbstractButton*>(widget);
}

// False when the event repeats a press already held for the same button
// during this wait (or is the release of such a repeat).
bool WorthHolding(QObject* receiver, QEvent* event) {
  QAbstractButton* const button = ButtonOf(receiver, event);
  if (!button) return true;
  const bool release =
      event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease;
  if (release) {
    const auto open = std::find(repeatsOpen.begin(), repeatsOpen.end(), button);
    if (open == repeatsOpen.end()) return true;
    repeatsOpen.erase(open);
    return false;
  }
  if (!Holds(pressedOnce, button)) {
    pressedOnce.emplace_back(button);
    return true;
  }
  if (event->type() != QEvent::Shortcut) repeatsOpen.emplace_back(button);
  return false;
}

// While it lives, holds back every input event the application gets,
// whether it came from the window system or was sent straight to a widget.
// A shortcut's question whether the focus wants the key is only answered
// "no" (nothing to deliver later): the key then goes on as a shortcut or
// as a key press, and that is held.
class InputHolder : public QObject {
 public:
  InputHolder() { qApp->installEventFilter(this); }
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (!IsUserInput(event->type())) return false;
    if (event->type() != QEvent::ShortcutOverride && WorthHolding(receiver, event))
      heldInput.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
    return true;
  }
};

// A call posted ahead of the events already waiting (the paints and
// layouts a wait leaves behind), so that what the wait put off (Poll's
// next read above all) comes first once it is over, and the window lays
// out and paints while the next command travels.
class CallEvent : public QEvent {
 public:
  explicit CallEvent(std::function<void()> fn) : QEvent(Type()), fn_(std::move(fn)) {}
  static QEvent::Type Type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  void Run() { fn_(); }

 private:
  std::function<void()> fn_;
};

// Runs the call it is sent, then goes; a child of the call's context, so
// the call is dropped with the context.
class Caller : public QObject {
 public:
  using QObject::QObject;
  bool event(QEvent* event) override {
    if (event->type() != CallEvent::Type()) return QObject::event(event);
    deleteLater();
    static_cast<CallEvent*>(event)->Run();
    return true;
  }
};

void PostAhead(QObject* context, std::function<void()> fn) {
  QCoreApplication::postEvent(new Caller(context), new CallEvent(std::move(fn)),
                              Qt::HighEventPriority);
}

// Hands the held input back to the event loop, in the order it came.
void ReleaseHeldInput() {
  pressedOnce.clear();
  repeatsOpen.clear();
  for (HeldInput& held : std::exchange(heldInput, {}))
    if (held.receiver)
      QCoreApplication::postEvent(held.receiver, held.event.release(), Qt::HighEventPriority);
}

// Marks the window thread as waiting; when the outermost wait ends, queues
// what was held and deferred until then.
class WaitingScope {
 public:
  WaitingScope() : outer_(!waiting) { waiting = true; }
  ~WaitingScope() {
    if (!outer_) return;
    waiting = false;
    // The operator's input first: it came before the calls the wait put off.
    ReleaseHeldInput();
    deferredKeys.clear();
    for (Deferred& d : std::exchange(deferred, {}))
      if (d.context) PostAhead(d.context, std::move(d.fn));
  }
  WaitingScope(const WaitingScope&) = delete;
  WaitingScope& operator=(const WaitingScope&) = delete;

 private:
  const bool outer_;
};

// Runs loop until done() holds: the window paints and its timers fire,
// input is held for later, and the wait cursor shows once the wait has lasted
// kWaitCursorAfter since start. Returns early when the event loop cannot
// run any more (the application is quitting); the caller then waits
// without it.
template <typename Done>
void RunInputBlockedLoop(QEventLoop& loop, Done done, Clock::time_point start) {
  const InputHolder holder;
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
    PostAhead(context, std::move(fn));
    return;
  }
  deferred.push_back({context, std::move(fn)});
}

void WhenNoExchangeOnce(QObject* context, const void* key, std::function<void()> fn) {
  if (!waiting) {
    fn();
    return;
  }
  if (std::find(deferredKeys.begin(), deferredKeys.end(), key) != deferredKeys.end()) return;
  deferredKeys.push_back(key);
  deferred.push_back({context, std::move(fn)});
}
