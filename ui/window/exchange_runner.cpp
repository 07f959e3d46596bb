// SPDX-License-Identifier: Apache-2.0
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
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "link/serial.h"

namespace ui::window {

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

}  // namespace

// Input that came during a wait: delivered, in order, once the wait is
// over. Repeats of a button's press during one wait are dropped with
// their releases, so impatient clicks count once. And the calls put off
// until the wait is over.
class ExchangeRunner::Held {
 public:
  // False when the event repeats a press already held for the same button
  // during this wait (or is the release of such a repeat).
  bool WorthHolding(QObject* receiver, QEvent* event) {
    QAbstractButton* const button = ButtonOf(receiver, event);
    if (!button) return true;
    const bool release =
        event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease;
    if (release) {
      const auto open = std::find(repeatsOpen_.begin(), repeatsOpen_.end(), button);
      if (open == repeatsOpen_.end()) return true;
      repeatsOpen_.erase(open);
      return false;
    }
    if (!Holds(pressedOnce_, button)) {
      pressedOnce_.emplace_back(button);
      return true;
    }
    if (event->type() != QEvent::Shortcut) repeatsOpen_.emplace_back(button);
    return false;
  }
  void HoldInput(QObject* receiver, QEvent* event) {
    input_.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
  }
  // False when a call with this key is put off already during this wait.
  bool FirstWithKey(const void* key) {
    if (std::find(keys_.begin(), keys_.end(), key) != keys_.end()) return false;
    keys_.push_back(key);
    return true;
  }
  void PutOff(QObject* context, std::function<void()> fn) {
    calls_.push_back({context, std::move(fn)});
  }
  // Hands the held input back to the event loop, in the order it came,
  // then queues the calls put off: the operator's input came before them.
  void Release() {
    pressedOnce_.clear();
    repeatsOpen_.clear();
    for (HeldInput& held : std::exchange(input_, {}))
      if (held.receiver)
        QCoreApplication::postEvent(held.receiver, held.event.release(), Qt::HighEventPriority);
    keys_.clear();
    for (Call& call : std::exchange(calls_, {}))
      if (call.context) PostAhead(call.context, std::move(call.fn));
  }

 private:
  struct HeldInput {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
  };
  struct Call {
    QPointer<QObject> context;
    std::function<void()> fn;
  };
  std::vector<HeldInput> input_;
  std::vector<QPointer<QAbstractButton>> pressedOnce_;  // buttons pressed during this wait
  std::vector<QPointer<QAbstractButton>> repeatsOpen_;  // a dropped repeat whose release follows
  std::vector<Call> calls_;
  std::vector<const void*> keys_;  // of WhenNoExchangeOnce, during this wait
};

// Marks the window thread as waiting; when the outermost wait ends, queues
// what was held and deferred until then.
class ExchangeRunner::WaitingScope {
 public:
  explicit WaitingScope(ExchangeRunner& runner) : runner_(runner), outer_(!runner.waiting_) {
    runner_.waiting_ = true;
  }
  ~WaitingScope() {
    if (!outer_) return;
    runner_.waiting_ = false;
    runner_.held_->Release();
  }
  WaitingScope(const WaitingScope&) = delete;
  WaitingScope& operator=(const WaitingScope&) = delete;

 private:
  ExchangeRunner& runner_;
  const bool outer_;
};

// While it lives, holds back every input event the application gets,
// whether it came from the window system or was sent straight to a widget.
// A shortcut's question whether the focus wants the key is only answered
// "no" (nothing to deliver later): the key then goes on as a shortcut or
// as a key press, and that is held.
class ExchangeRunner::InputHolder : public QObject {
 public:
  explicit InputHolder(Held& held) : held_(held) { qApp->installEventFilter(this); }
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (!IsUserInput(event->type())) return false;
    if (event->type() != QEvent::ShortcutOverride && held_.WorthHolding(receiver, event))
      held_.HoldInput(receiver, event);
    return true;
  }

 private:
  Held& held_;
};

// The one long-lived thread that runs the exchanges, one at a time.
class ExchangeRunner::ExchangeThread {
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

ExchangeRunner::ExchangeRunner(TSerial& link)
    : link_(link), held_(std::make_unique<Held>()), thread_(std::make_unique<ExchangeThread>()) {}

ExchangeRunner::~ExchangeRunner() = default;

// Runs loop until done() holds: the window paints and its timers fire,
// input is held for later, and the wait cursor shows once the wait has lasted
// kWaitCursorAfter since start. Returns early when the event loop cannot
// run any more (the application is quitting); the caller then waits
// without it.
template <typename Done>
void ExchangeRunner::RunInputBlockedLoop(QEventLoop& loop, Done done, Clock::time_point start) {
  const InputHolder holder(*held_);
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

exchange::Result ExchangeRunner::Exchange(const CommandFrame& frame) {
  if (waiting_) {
    // A programming slip (a tick or queued call that did not check
    // Running()): the link runs one exchange at a time.
    qWarning("Exchange called while an exchange runs; nothing sent");
    return {};
  }
  if (hook_) hook_(frame);
  const WaitingScope scope(*this);
  const auto start = Clock::now();
  ExchangeThread& exchanger = *thread_;
  exchanger.Start(&link_, frame);
  if (!exchanger.WaitFor(kQuietWait)) {
    QEventLoop loop;
    if (exchanger.QuitOnEnd(&loop))
      RunInputBlockedLoop(
          loop, [&exchanger] { return exchanger.Done(); }, start);
    return exchanger.Take();
  }
  return exchanger.Take();
}

void ExchangeRunner::PauseWithInputBlocked(std::chrono::milliseconds pause) {
  const WaitingScope scope(*this);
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

void ExchangeRunner::WhenNoExchange(QObject* context, std::function<void()> fn) {
  if (!waiting_) {
    PostAhead(context, std::move(fn));
    return;
  }
  held_->PutOff(context, std::move(fn));
}

void ExchangeRunner::WhenNoExchangeOnce(QObject* context, const void* key,
                                        std::function<void()> fn) {
  if (!waiting_) {
    fn();
    return;
  }
  if (held_->FirstWithKey(key)) held_->PutOff(context, std::move(fn));
}

}  // namespace ui::window
