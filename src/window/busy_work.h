// Long work that shows it is working: the busy cursor, the input a window refuses while a worker
// runs for it, and work run on Qt's thread pool with its result handed back to the window thread.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <type_traits>
#include <utility>

class QWidget;

namespace ordelux {

// While it lives, the program shows the busy cursor; at its start the window paints at once,
// so that nothing of a dialog that has just closed stays on it. Scopes nest.
class BusyCursor {
  public:
    explicit BusyCursor(QWidget& window);
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// While it lives, the clicks, keys, wheel turns and context menus aimed at the window or one of
// its controls are refused, except those aimed at `passing` (the exit button). The window still
// paints, resizes and takes what the window manager sends.
class InputRefusal : public QObject {
  public:
    InputRefusal(QWidget& window, QWidget* passing);
    ~InputRefusal() override;

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

  private:
    QPointer<QWidget> window_;
    QPointer<QWidget> passing_;
};

// Runs `work` on Qt's thread pool; once it has ended, `then` gets its result on the thread of
// `owner`, unless `owner` has gone meanwhile. `work` must hold nothing of the window: it runs
// beside it.
template <typename Work, typename Then>
void runOnWorker(QObject* owner, Work work, Then then) {
    using Value = std::invoke_result_t<Work>;
    auto* watcher = new QFutureWatcher<Value>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner,
                     [watcher, then = std::move(then)]() mutable {
                         watcher->deleteLater();
                         then(watcher->future().takeResult());
                     });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

}  // namespace ordelux
