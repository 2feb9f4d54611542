// A stand-in for KDE Plasma's shell on the session bus, for tests: it records every
// org.kde.PlasmaShell.evaluateScript call and runs the script in Qt's JavaScript engine against
// a small imitation of the shell's scripting API (desktops(), screenGeometry(), a desktop's
// screen, wallpaperPlugin, currentConfigGroup and writeConfig), recording what was written.
//   plasma_shell_standin RECORD SCREENS      SCREENS: x,y,w,h;x,y,w,h;... (Plasma's screens 0, 1,
//   ...; empty: a shell that has loaded no desktop on a screen yet)
// Each screen has a desktop; screen 1 has a second one (another activity), and one desktop
// has no screen. Like the real shell, anything printed or thrown is answered as an error.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QFile>
#include <QJSEngine>
#include <QRect>
#include <QTextStream>
#include <cstdio>

// Runs each script it receives over D-Bus against imitated desktops and logs the outcome to a
// file. main turns the screen list into rectangles, PlasmaShell gives them to the script as
// objects, and the script's writeConfig and print calls come back into a Recorder that lives for
// one call. What the Recorder holds at the end decides between an error reply and a log of the
// written settings.
class Recorder : public QObject {
    Q_OBJECT
  public:
    QStringList lines;
    QString printed;
    Q_INVOKABLE void write(int screen, const QString& plugin, const QString& group,
                           const QString& key, const QString& value) {
        // The four texts go into one arg call, which fills them in together; chained calls would
        // take a "%2" inside a value for a placeholder.
        lines << QStringLiteral("screen %1 plugin=%2 group=%3 %4=%5")
                     .arg(screen)
                     .arg(plugin, group, key, value);
    }
    Q_INVOKABLE void print(const QString& text) { printed += text + QLatin1Char('\n'); }
};

// QDBusContext gives the slot access to the call being answered, which sendErrorReply needs; the
// class info sets the interface name that callers address.
class PlasmaShell : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")
  public:
    PlasmaShell(QString record, QList<QRect> screens)
        : record_(std::move(record)), screens_(std::move(screens)) {}

  public slots:
    QString evaluateScript(const QString& script) {
        // Logged before the script runs, so the record shows the call even when the script fails.
        append(QStringLiteral("call evaluateScript\n") + script + QStringLiteral("\nend call\n"));
        // A new engine for each call, so globals left by one script do not reach the next.
        QJSEngine engine;
        // Declared after the engine and therefore destroyed before it: newQObject puts a
        // parentless object under the engine's ownership, and the engine must not be left to
        // delete one that lives on the stack.
        Recorder recorder;
        engine.globalObject().setProperty(QStringLiteral("__recorder"),
                                          engine.newQObject(&recorder));
        QJSValue geometries = engine.newArray(uint(screens_.size()));
        for (qsizetype i = 0; i < screens_.size(); ++i) {
            QJSValue g = engine.newObject();
            g.setProperty(QStringLiteral("x"), screens_[i].x());
            g.setProperty(QStringLiteral("y"), screens_[i].y());
            g.setProperty(QStringLiteral("width"), screens_[i].width());
            g.setProperty(QStringLiteral("height"), screens_[i].height());
            geometries.setProperty(quint32(i), g);
        }
        engine.globalObject().setProperty(QStringLiteral("__geometries"), geometries);
        // Runs after both globals are set, because its loop reads __geometries at once. Two
        // screens give desktops with screen 0, 1, 1 and -1; a single screen gives 0 and -1.
        // writeConfig reads the plugin and group at the moment of the call, so a script has to set
        // them first; a group of ["A", "B"] is recorded as "A/B".
        engine.evaluate(QStringLiteral(R"(
            function screenGeometry(s) { return __geometries[s]; }
            function print(text) { __recorder.print(String(text)); }
            var __desktops = [];
            function __desktop(screen) {
                return { screen: screen, wallpaperPlugin: "org.kde.color", currentConfigGroup: [],
                         writeConfig: function (key, value) {
                             __recorder.write(this.screen, this.wallpaperPlugin,
                                              this.currentConfigGroup.join("/"), key, String(value));
                         } };
            }
            for (var s = 0; s < __geometries.length; ++s) __desktops.push(__desktop(s));
            if (__geometries.length > 1) __desktops.push(__desktop(1));
            __desktops.push(__desktop(-1));
            function desktops() { return __desktops; }
        )"));
        const QJSValue result = engine.evaluate(script);
        // Printed text alone makes the call fail, even when the script ran to its end.
        QString error = recorder.printed;
        if (result.isError()) error += result.toString();
        if (!error.isEmpty()) {
            append(QStringLiteral("error ") + error.trimmed() + QLatin1Char('\n'));
            // Once the error is sent, the empty string returned below is not sent as a reply.
            // Settings written before the error do not reach the record.
            sendErrorReply(QDBusError::Failed, error);
            return {};
        }
        append(recorder.lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        return {};
    }

  private:
    void append(const QString& text) {
        QFile file(record_);
        // Opened and closed for each entry, so the record can be read between calls while this
        // program keeps running.
        if (file.open(QIODevice::Append)) file.write(text.toUtf8());
    }
    QString record_;
    QList<QRect> screens_;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: plasma_shell_standin RECORD x,y,w,h;...\n", stderr);
        return 2;
    }
    QList<QRect> screens;
    for (const QString& part : QString::fromLocal8Bit(argv[2]).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList n = part.split(QLatin1Char(','));
        if (n.size() != 4) return 2;
        screens << QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt());
    }
    PlasmaShell shell(QString::fromLocal8Bit(argv[1]), screens);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/PlasmaShell"), &shell,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.kde.plasmashell"))) {
        std::fputs("cannot take org.kde.plasmashell on the session bus\n", stderr);
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}

#include "plasma_shell_standin.moc"
