// Qt's messages kept off the terminal while a picture loads.
#include "imageio/qt_messages.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <mutex>

namespace ordelux {

namespace {

// Per thread, so messages from other threads still pass while this one holds its own.
thread_local bool t_holding = false;
QtMessageHandler g_previousHandler = nullptr;

void holdingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // A fatal message passes even while held, since Qt ends the program after it.
    if (t_holding && type != QtFatalMsg) return;
    if (g_previousHandler) {
        g_previousHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

void installHandler() {
    static std::once_flag once;
    // Installed once: a second install would return holdingHandler itself as the previous handler,
    // and forwarding would recurse endlessly.
    std::call_once(once, [] { g_previousHandler = qInstallMessageHandler(holdingHandler); });
}

}  // namespace

// Reads the flag before the body sets it, so a nested holder gets false and leaves the clearing to
// the outer one.
QtMessagesHeld::QtMessagesHeld() : outermost_(!t_holding) {
    installHandler();
    t_holding = true;
}

QtMessagesHeld::~QtMessagesHeld() {
    if (outermost_) t_holding = false;
}

}  // namespace ordelux
