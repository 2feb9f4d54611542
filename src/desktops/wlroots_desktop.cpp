// The outputs of sway, Hyprland and other wlroots compositors, and their wallpapers.
#include "cli/wlroots_desktop.h"

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>

#include "cli/cli_words.h"
#include "cli/desktop_programs.h"

namespace ordelux {

namespace {

// A quarter turn shows a mode's width as the output's height.
QSize turned(QSize mode, bool quarterTurn) { return quarterTurn ? mode.transposed() : mode; }

// The focused output first, the others in the order told.
QList<ScreenArea> focusedFirst(QList<ScreenArea> outputs, int focused) {
    if (focused > 0 && focused < outputs.size()) outputs.move(focused, 0);
    return outputs;
}

Result<QJsonArray> jsonArray(const QByteArray& json, const QString& what) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return Result<QJsonArray>::failure(CliWords::tr("%1 printed no list of outputs").arg(what));
    return Result<QJsonArray>::success(document.array());
}

Result<QList<ScreenArea>> noneEnabled(const QString& what) {
    return Result<QList<ScreenArea>>::failure(
        CliWords::tr("%1 tells of no enabled output").arg(what));
}

// A path handed on in a line of text (hyprpaper's requests) must stay one path.
bool hasLineBreak(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
}

// swaybg reads pictures through gdk-pixbuf, which has no WebP reader by default: such a file
// would leave the output bare while swaybg runs on as if it showed it.
bool isWebp(const QString& file) {
    QFile f(file);
    const QByteArray head = f.open(QIODevice::ReadOnly) ? f.read(12) : QByteArray();
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
}

QString recordPath(const QString& output) {
    return swaybgRecordFolder() + QStringLiteral("/swaybg-") + fileNamePart(output) +
           QStringLiteral(".pid");
}

DetachedProcess recorded(const QString& output) {
    QFile file(recordPath(output));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> words = file.readAll().simplified().split(' ');
    if (words.size() != 2) return {};
    return {words[0].toLongLong(), words[1].toLongLong()};
}

Status record(const QString& output, const DetachedProcess& process) {
    QSaveFile file(recordPath(output));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QStringLiteral("%1 %2\n").arg(process.pid).arg(process.startTime).toLatin1()) <
            0 ||
        !file.commit())
        return Status::failure(CliWords::tr("cannot record swaybg in %1").arg(recordPath(output)));
    return Status::success();
}

void endAll(const QList<DetachedProcess>& processes) {
    for (const DetachedProcess& p : processes)
        if (isSameProcess(p, QStringLiteral("swaybg"))) ::kill(pid_t(p.pid), SIGTERM);
}

Result<QString> showWithSwaybg(const QList<OutputWallpaper>& wallpapers,
                               WlrootsCompositor compositor, QStringList& notes) {
    using R = Result<QString>;
    if (!QDir().mkpath(swaybgRecordFolder()))
        return R::failure(CliWords::tr("cannot make the folder %1").arg(swaybgRecordFolder()));
    QFile::setPermissions(swaybgRecordFolder(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const OutputWallpaper& w : wallpapers)
        if (isWebp(w.file))
            return R::failure(CliWords::tr(
                "swaybg cannot show a WebP picture; write a PNG, JPEG or BMP wallpaper for it"));
    QList<DetachedProcess> started;
    for (const OutputWallpaper& w : wallpapers) {
        const Result<DetachedProcess> process = startDetached(
            QStringLiteral("swaybg"),
            {QStringLiteral("-o"), w.output, QStringLiteral("-i"),
             QFileInfo(w.file).absoluteFilePath(), QStringLiteral("-m"), QStringLiteral("fill")});
        if (!process.ok()) {
            endAll(started);
            return R::failure(process.error);
        }
        started << process.value;
    }
    // The ones shown before stay until every new one has drawn: the desktop never shows bare.
    for (qsizetype i = 0; i < started.size(); ++i) {
        const Settling settled = waitUntilSettled(started[i], 15000);
        if (settled == Settling::Ended) {
            endAll(started);
            return R::failure(CliWords::tr("swaybg ended without showing %1 on %2")
                                  .arg(wallpapers[i].file, wallpapers[i].output));
        }
        if (settled == Settling::StillBusy)
            notes << CliWords::tr("swaybg is still busy with %1; it shows once it is done")
                         .arg(wallpapers[i].output);
    }
    if (compositor == WlrootsCompositor::Sway) {
        // sway's own background (its config's "output * bg") was drawn before ours, so it lies
        // above: it is made a plain colour, which sway draws below what is there.
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9._-]+$"));
        QStringList commands;
        for (const OutputWallpaper& w : wallpapers)
            if (plainName.match(w.output).hasMatch())
                commands << QStringLiteral("output %1 bg #000000 solid_color").arg(w.output);
        const Result<QString> told =
            commands.isEmpty()
                ? Result<QString>::success({})
                : runProgram(QStringLiteral("swaymsg"), {commands.join(QStringLiteral("; "))});
        if (!told.ok())
            notes << CliWords::tr("sway's own background may still cover the wallpaper: %1")
                         .arg(failureWords(told.error));
    }
    QList<DetachedProcess> previous;
    for (qsizetype i = 0; i < wallpapers.size(); ++i) {
        previous << recorded(wallpapers[i].output);
        const Status kept = record(wallpapers[i].output, started[i]);
        if (!kept.ok()) notes << failureWords(kept.error);
    }
    endAll(previous);
    return R::success(CliWords::tr("swaybg on %1 output(s)").arg(wallpapers.size()));
}

Result<QString> showWithHyprpaper(const QList<OutputWallpaper>& wallpapers) {
    using R = Result<QString>;
    const auto ask = [](const QStringList& words) -> Status {
        const Result<QString> answer =
            runProgram(QStringLiteral("hyprctl"), QStringList{QStringLiteral("hyprpaper")} + words);
        if (!answer.ok()) return Status::failure(answer.error);
        // hyprctl passes on what hyprpaper answers; anything but "ok" is its reason.
        if (answer.value.trimmed() != QLatin1String("ok"))
            return Status::failure(CliWords::tr("hyprpaper refused %1: %2")
                                       .arg(words.join(QLatin1Char(' ')), answer.value.trimmed()));
        return Status::success();
    };
    QStringList preloaded;
    for (const OutputWallpaper& w : wallpapers) {
        const QString path = QFileInfo(w.file).absoluteFilePath();
        if (hasLineBreak(path) || hasLineBreak(w.output))
            return R::failure(CliWords::tr("hyprpaper cannot be given a name with a line break"));
        if (preloaded.contains(path)) continue;
        if (const Status s = ask({QStringLiteral("preload"), path}); !s.ok())
            return R::failure(s.error);
        preloaded << path;
    }
    for (const OutputWallpaper& w : wallpapers) {
        const QString target = w.output + QLatin1Char(',') + QFileInfo(w.file).absoluteFilePath();
        if (const Status s = ask({QStringLiteral("wallpaper"), target}); !s.ok())
            return R::failure(s.error);
    }
    // The pictures shown before are let go: hyprpaper keeps every preloaded one in memory.
    if (const Status s = ask({QStringLiteral("unload"), QStringLiteral("unused")}); !s.ok())
        return R::failure(s.error);
    return R::success(CliWords::tr("hyprpaper on %1 output(s)").arg(wallpapers.size()));
}

Result<QString> showWithSwww(const QList<OutputWallpaper>& wallpapers) {
    for (const OutputWallpaper& w : wallpapers) {
        const Result<QString> done =
            runProgram(QStringLiteral("swww"), {QStringLiteral("img"), QStringLiteral("--outputs"),
                                                w.output, QFileInfo(w.file).absoluteFilePath()});
        if (!done.ok()) return Result<QString>::failure(done.error);
    }
    return Result<QString>::success(CliWords::tr("swww on %1 output(s)").arg(wallpapers.size()));
}

}  // namespace

Result<QList<ScreenArea>> swayOutputs(const QByteArray& json) {
    using R = Result<QList<ScreenArea>>;
    const QString what = QStringLiteral("swaymsg -t get_outputs");
    const Result<QJsonArray> list = jsonArray(json, what);
    if (!list.ok()) return R::failure(list.error);
    QList<ScreenArea> outputs;
    int focused = -1;
    for (const QJsonValue& value : list.value) {
        const QJsonObject o = value.toObject();
        if (!o.value(QLatin1String("active")).toBool()) continue;
        const QJsonObject mode = o.value(QLatin1String("current_mode")).toObject();
        const QJsonObject rect = o.value(QLatin1String("rect")).toObject();
        const QString transform = o.value(QLatin1String("transform")).toString();
        const QSize size = turned(
            QSize(mode.value(QLatin1String("width")).toInt(),
                  mode.value(QLatin1String("height")).toInt()),
            transform.endsWith(QLatin1String("90")) || transform.endsWith(QLatin1String("270")));
        if (size.isEmpty()) continue;
        if (o.value(QLatin1String("focused")).toBool()) focused = int(outputs.size());
        outputs.append({o.value(QLatin1String("name")).toString(),
                        QRect(QPoint(rect.value(QLatin1String("x")).toInt(),
                                     rect.value(QLatin1String("y")).toInt()),
                              size)});
    }
    if (outputs.isEmpty()) return noneEnabled(what);
    return R::success(focusedFirst(outputs, focused));
}

Result<QList<ScreenArea>> hyprlandMonitors(const QByteArray& json) {
    using R = Result<QList<ScreenArea>>;
    const QString what = QStringLiteral("hyprctl monitors");
    const Result<QJsonArray> list = jsonArray(json, what);
    if (!list.ok()) return R::failure(list.error);
    QList<ScreenArea> outputs;
    int focused = -1;
    for (const QJsonValue& value : list.value) {
        const QJsonObject o = value.toObject();
        if (o.value(QLatin1String("disabled")).toBool()) continue;
        // Hyprland's transforms 1, 3, 5 and 7 are the quarter turns, flipped or not.
        const QSize size = turned(QSize(o.value(QLatin1String("width")).toInt(),
                                        o.value(QLatin1String("height")).toInt()),
                                  o.value(QLatin1String("transform")).toInt() % 2 == 1);
        if (size.isEmpty()) continue;
        if (o.value(QLatin1String("focused")).toBool()) focused = int(outputs.size());
        outputs.append(
            {o.value(QLatin1String("name")).toString(),
             QRect(QPoint(o.value(QLatin1String("x")).toInt(), o.value(QLatin1String("y")).toInt()),
                   size)});
    }
    if (outputs.isEmpty()) return noneEnabled(what);
    return R::success(focusedFirst(outputs, focused));
}

Result<QList<ScreenArea>> wlrRandrOutputs(const QString& text) {
    // An output starts at the line's start; its properties are indented below it:
    //   HDMI-A-1 "Maker Model (HDMI-A-1)"
    //     Enabled: yes
    //     Modes:
    //       1920x1080 px, 60.000000 Hz (preferred, current)
    //     Position: 1920,0
    //     Transform: 90
    static const QRegularExpression mode(QStringLiteral("^(\\d+)x(\\d+) px\\b.*\\bcurrent\\b"));
    static const QRegularExpression position(QStringLiteral("^Position: (-?\\d+),(-?\\d+)$"));
    struct Output {
        QString name;
        bool enabled = false;
        QSize mode;
        QPoint position;
        bool quarterTurn = false;
    };
    QList<Output> found;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        if (raw.trimmed().isEmpty()) continue;
        if (!raw.front().isSpace()) {
            found.append({raw.section(QLatin1Char(' '), 0, 0), false, {}, {}, false});
            continue;
        }
        if (found.isEmpty()) continue;
        Output& o = found.back();
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("Enabled:")))
            o.enabled = line.endsWith(QLatin1String("yes"));
        else if (const auto m = mode.match(line); m.hasMatch())
            o.mode = QSize(m.captured(1).toInt(), m.captured(2).toInt());
        else if (const auto p = position.match(line); p.hasMatch())
            o.position = QPoint(p.captured(1).toInt(), p.captured(2).toInt());
        else if (line.startsWith(QLatin1String("Transform:")))
            o.quarterTurn =
                line.endsWith(QLatin1String("90")) || line.endsWith(QLatin1String("270"));
    }
    QList<ScreenArea> outputs;
    for (const Output& o : found)
        if (o.enabled && !o.mode.isEmpty())
            outputs.append({o.name, QRect(o.position, turned(o.mode, o.quarterTurn))});
    if (outputs.isEmpty()) return noneEnabled(QStringLiteral("wlr-randr"));
    return Result<QList<ScreenArea>>::success(outputs);
}

Result<QList<ScreenArea>> compositorOutputs(WlrootsCompositor compositor) {
    using R = Result<QList<ScreenArea>>;
    switch (compositor) {
        case WlrootsCompositor::Sway: {
            const Result<QString> printed = runProgram(
                QStringLiteral("swaymsg"),
                {QStringLiteral("-t"), QStringLiteral("get_outputs"), QStringLiteral("-r")});
            if (!printed.ok()) return R::failure(printed.error);
            return swayOutputs(printed.value.toUtf8());
        }
        case WlrootsCompositor::Hyprland: {
            const Result<QString> printed = runProgram(
                QStringLiteral("hyprctl"), {QStringLiteral("monitors"), QStringLiteral("-j")});
            if (!printed.ok()) return R::failure(printed.error);
            return hyprlandMonitors(printed.value.toUtf8());
        }
        case WlrootsCompositor::Other:
            break;
    }
    const Result<QString> printed = runProgram(QStringLiteral("wlr-randr"), {});
    if (!printed.ok()) return R::failure(printed.error);
    return wlrRandrOutputs(printed.value);
}

QString swaybgRecordFolder() {
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime + QStringLiteral("/ordelux");
}

Result<QString> showOnOutputs(const QList<OutputWallpaper>& wallpapers,
                              WlrootsCompositor compositor, QStringList& notes) {
    if (wallpapers.isEmpty())
        return Result<QString>::failure(CliWords::tr("no output to show the wallpaper on"));
    if (compositor == WlrootsCompositor::Hyprland && programRuns(QStringLiteral("hyprpaper")))
        return showWithHyprpaper(wallpapers);
    if (compositor != WlrootsCompositor::Sway && programRuns(QStringLiteral("swww-daemon")))
        return showWithSwww(wallpapers);
    return showWithSwaybg(wallpapers, compositor, notes);
}

}  // namespace ordelux
