// Holding Qt's messages while the window system is opened.
#include "app/display_guard.h"

#include <QList>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace ordelux {

namespace {

// A copy of one message that outlasts the handler's call. The context holds only a bare pointer to
// the category, so its text is copied; file, line and function are not kept.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

QtMessageHandler g_previous = nullptr;
// Set only while a DisplayGuard lives. holdMessage uses it unchecked, so it must exist whenever
// that handler is installed, and guards must not overlap.
QList<HeldMessage>* g_held = nullptr;

void pass(QtMsgType type, const QByteArray& category, const QString& text) {
    const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
    if (g_previous) {
        g_previous(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n",
                     qFormatLogMessage(type, context, text).toLocal8Bit().constData());
    }
}

// qgetenv returns an empty array for an unset variable as for an empty one, so both read as not
// set.
QString valueOf(const QByteArray& value) {
    return value.isEmpty() ? QStringLiteral("not set")
                           : QStringLiteral("\"%1\"").arg(QString::fromLocal8Bit(value));
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        g_held->append({type, QByteArray(context.category ? context.category : ""), text});
        return;
    }
    // Qt's own explanation speaks of reinstalling; what went before says what it tried.
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const bool platformNamed = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    // With DISPLAY=:0 the held messages come first and then the line; with none of the three set,
    // the line stands alone.
    if (!display.isEmpty() || !wayland.isEmpty() || platformNamed)
        for (const HeldMessage& held : *g_held) pass(held.type, held.category, held.text);
    std::fprintf(stderr, "%s\n", noDisplayLine(display, wayland).toLocal8Bit().constData());
    // _Exit flushes no streams and runs no destructors, hence the flush before it. Returning from
    // here instead would let Qt abort.
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

QString noDisplayLine(const QByteArray& display, const QByteArray& waylandDisplay) {
    return QStringLiteral(
               "ordelux: no display found (DISPLAY is %1, WAYLAND_DISPLAY is %2): "
               "the window needs a running X11 or Wayland display")
        .arg(valueOf(display), valueOf(waylandDisplay));
}

DisplayGuard::DisplayGuard() {
    // The list comes before the handler, which may be called as soon as it is installed.
    g_held = new QList<HeldMessage>;
    g_previous = qInstallMessageHandler(holdMessage);
}

DisplayGuard::~DisplayGuard() {
    // The earlier handler goes back first, so that messages from here on no longer reach the list
    // about to be deleted.
    qInstallMessageHandler(g_previous);
    const QList<HeldMessage> held = std::move(*g_held);
    delete g_held;
    g_held = nullptr;
    for (const HeldMessage& message : held) pass(message.type, message.category, message.text);
}

}  // namespace ordelux
