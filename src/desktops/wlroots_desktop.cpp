// The outputs of sway, Hyprland and other wlroots compositors, and their wallpapers.
#include "desktops/wlroots_desktop.h"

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

#include "desktops/background_programs.h"
#include "desktops/desktop_error.h"
#include "desktops/desktop_programs.h"
#include "desktops/file_uri.h"
#include "desktops/sway_background.h"

namespace ordelux {

namespace {

// A quarter turn shows a mode's width as the output's height.
QSize turned(QSize mode, bool quarterTurn) { return quarterTurn ? mode.transposed() : mode; }

// The focused output first, the others in the order told.
QList<ScreenArea> focusedFirst(QList<ScreenArea> outputs, int focused) {
    // Nothing moves for -1 (no output was told as focused) or 0 (already first). With A, B, C and
    // focused 2 the result is C, A, B.
    if (focused > 0 && focused < outputs.size()) outputs.move(focused, 0);
    return outputs;
}

// The command goes into the detail, so the failure can say whose output list was of no use.
Failure toldOf(DesktopError error, const QString& program) {
    Failure failure(error);
    failure.detail = program;
    return failure;
}

// How one compositor's JSON tells of an output: sway and Hyprland name the same things apart.
struct JsonOutputFields {
    const char* program;  // as the words name it
    // Asked before the size is read: jsonOutputs drops an output that is not enabled.
    bool (*enabled)(const QJsonObject& output);
    QSize (*mode)(const QJsonObject& output);  // the current mode, unturned
    QPoint (*position)(const QJsonObject& output);
    bool (*quarterTurn)(const QJsonObject& output);
};

// A missing key, or a value that is no whole number, gives 0. An output without a mode thus gets
// an empty size, and jsonOutputs leaves it out.
int number(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toInt(); }

// The size comes from current_mode, not from rect: rect is in layout units, already scaled and
// turned, so it serves for the position alone.
constexpr JsonOutputFields kSwayFields{
    "swaymsg -t get_outputs",
    [](const QJsonObject& o) { return o.value(QLatin1String("active")).toBool(); },
    [](const QJsonObject& o) {
        const QJsonObject mode = o.value(QLatin1String("current_mode")).toObject();
        return QSize(number(mode, "width"), number(mode, "height"));
    },
    [](const QJsonObject& o) {
        const QJsonObject rect = o.value(QLatin1String("rect")).toObject();
        return QPoint(number(rect, "x"), number(rect, "y"));
    },
    [](const QJsonObject& o) {
        // Matches "90" and "270" as well as "flipped-90" and "flipped-270"; "normal", "180" and
        // "flipped" keep width and height as they are.
        const QString transform = o.value(QLatin1String("transform")).toString();
        return transform.endsWith(QLatin1String("90")) || transform.endsWith(QLatin1String("270"));
    },
};

// An output without a "disabled" key counts as enabled; if it has no size either, the empty-size
// check in jsonOutputs still drops it.
constexpr JsonOutputFields kHyprlandFields{
    "hyprctl monitors",
    [](const QJsonObject& o) { return !o.value(QLatin1String("disabled")).toBool(); },
    [](const QJsonObject& o) { return QSize(number(o, "width"), number(o, "height")); },
    [](const QJsonObject& o) { return QPoint(number(o, "x"), number(o, "y")); },
    // Hyprland's transforms 1, 3, 5 and 7 are the quarter turns, flipped or not.
    [](const QJsonObject& o) { return number(o, "transform") % 2 == 1; },
};

// A path handed on in a line of text (hyprpaper's requests) must stay one path.
bool hasLineBreak(const QString& text) {
    // Any control character below U+0020 counts, a tab too, not just line breaks.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
}

// swaybg reads pictures through gdk-pixbuf, which has no WebP reader by default: such a file
// would leave the output bare while swaybg runs on as if it showed it.
bool isWebp(const QString& file) {
    // Twelve bytes are enough: "RIFF", four bytes of length, then "WEBP" at offset 8. A shorter
    // file, or one that cannot be opened, counts as no WebP and is left for swaybg to try.
    QFile f(file);
    const QByteArray head = f.open(QIODevice::ReadOnly) ? f.read(12) : QByteArray();
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
}

// One record per output, so recording a new swaybg for an output replaces the record of the one
// before it.
QString recordPath(const QString& output) {
    return swaybgRecordFolder() + QStringLiteral("/swaybg-") + fileNamePart(output) +
           QStringLiteral(".pid");
}

// Reads back the "pid startTime" line that record() writes. With no file, or with other than two
// words in it, the result is a default DetachedProcess; a word that is no number reads as 0.
DetachedProcess recorded(const QString& output) {
    QFile file(recordPath(output));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> words = file.readAll().simplified().split(' ');
    if (words.size() != 2) return {};
    return {words[0].toLongLong(), words[1].toLongLong()};
}

// The start time is kept beside the pid because the system hands out pids again: the two together
// tell this swaybg from a later process of the same number. QSaveFile puts the new record in place
// only at commit, so a failed write leaves the old one whole.
Status record(const QString& output, const DetachedProcess& process) {
    QSaveFile file(recordPath(output));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QStringLiteral("%1 %2\n").arg(process.pid).arg(process.startTime).toLatin1()) <
            0 ||
        !file.commit()) {
        Failure lost(DesktopError::SwaybgNotRecorded);
        lost.path = recordPath(output);
        return Status::failure(lost);
    }
    return Status::success();
}

DesktopApplied onOutputs(WallpaperWay way, const QList<OutputWallpaper>& wallpapers) {
    DesktopApplied applied;
    applied.way = way;
    applied.count = wallpapers.size();
    return applied;
}

// Each process is checked again just before the signal, so a stale record whose pid now belongs to
// something else ends nothing. SIGTERM is sent without waiting for the process to end.
void endAll(const QList<DetachedProcess>& processes) {
    for (const DetachedProcess& p : processes)
        if (isSameProcess(p, QStringLiteral("swaybg"))) ::kill(pid_t(p.pid), SIGTERM);
}

// Works in an order that lets it back out: it starts and awaits all the new swaybgs before it
// touches a record or an old process. Up to then a failure ends the new ones and leaves the
// earlier wallpaper showing; after that, trouble becomes a note and the call still succeeds.
Result<DesktopApplied> showWithSwaybg(const QList<OutputWallpaper>& wallpapers,
                                      DesktopKind compositor) {
    using R = Result<DesktopApplied>;
    DesktopApplied applied;
    applied.way = WallpaperWay::Swaybg;
    applied.count = wallpapers.size();
    // Refers into applied, so what is added here goes out with the successful result; a failure
    // returned early carries none of it.
    QList<Failure>& notes = applied.notes;
    if (!QDir().mkpath(swaybgRecordFolder())) {
        Failure notMade(DesktopError::RecordFolderNotMade);
        notMade.path = swaybgRecordFolder();
        return R::failure(notMade);
    }
    // Set on each call, so a folder that was there already is narrowed to its owner as well.
    QFile::setPermissions(swaybgRecordFolder(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // All files are looked at before the first swaybg starts, so one WebP among them refuses the
    // whole request with nothing to undo.
    for (const OutputWallpaper& w : wallpapers)
        if (isWebp(w.file)) return R::failure(DesktopError::SwaybgCannotShowWebp);
    QList<DetachedProcess> started;
    for (const OutputWallpaper& w : wallpapers) {
        // swaybg runs on detached from this program, hence the absolute path. started keeps the
        // order of wallpapers, and the loops below rely on the shared index.
        const Result<DetachedProcess> process =
            startDetached(QStringLiteral("swaybg"),
                          {QStringLiteral("-o"), w.output, QStringLiteral("-i"),
                           absolutePathOf(w.file), QStringLiteral("-m"), QStringLiteral("fill")});
        if (!process.ok()) {
            endAll(started);
            return R::failure(process.error);
        }
        started << process.value;
    }
    // The ones shown before stay until every new one has drawn: the desktop never shows bare.
    for (qsizetype i = 0; i < started.size(); ++i) {
        // All of them are already running and drawing side by side while they are awaited one
        // after the other.
        const Settling settled = waitUntilSettled(started[i], 15000);
        if (settled == Settling::Ended) {
            // One output's failure takes back the new wallpaper on all outputs. The earlier
            // swaybgs have not been signalled and keep showing.
            endAll(started);
            Failure ended(DesktopError::SwaybgEnded);
            ended.path = wallpapers[i].file;
            ended.detail = wallpapers[i].output;
            return R::failure(ended);
        }
        // Slow is not failed: the new swaybg stays, the user gets a note, and the earlier one for
        // that output is still ended below.
        if (settled == Settling::StillBusy) {
            Failure busy(DesktopError::SwaybgStillBusy);
            busy.detail = wallpapers[i].output;
            notes << busy;
        }
    }
    if (compositor == DesktopKind::Sway) {
        // sway's own background was drawn before ours, so it lies above: told to sway again, it
        // is drawn anew, below ours, and shows again once ours ends. Where it cannot be read,
        // it is made a plain black.
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9._-]+$"));
        // The name becomes a bare word in a sway command, and the commands are joined by "; ", so
        // a name with a space, quote or semicolon could be read as something else. Such an output
        // is left out, and sway is told nothing about it.
        QStringList outputs;
        for (const OutputWallpaper& w : wallpapers)
            if (plainName.match(w.output).hasMatch()) outputs << w.output;
        const std::optional<QStringList> swaysOwn = swaysOwnSwaybgArguments();
        const QStringList commands = swayBackgroundCommands(
            swaysOwn ? *swaysOwn : QStringList{QStringLiteral("-o"), QStringLiteral("*"),
                                               QStringLiteral("-c"), QStringLiteral("#000000")},
            outputs, swaybgRecordFolder());
        // With nothing to tell, swaymsg is not run and the step counts as done.
        const Result<QString> told =
            commands.isEmpty()
                ? Result<QString>::success({})
                : runProgram(QStringLiteral("swaymsg"), {commands.join(QStringLiteral("; "))});
        // The wallpaper itself is up by now, so a refusal here is passed on as a note and not as a
        // failure.
        if (!told.ok()) notes << Failure(DesktopError::SwayBackgroundMayCover).because(told.error);
    }
    QList<DetachedProcess> previous;
    for (qsizetype i = 0; i < wallpapers.size(); ++i) {
        // The old record must be read before record() replaces it, or the earlier swaybg could no
        // longer be found and ended. For an output listed twice, the second round reads the record
        // just written for the first, so the last one listed remains.
        previous << recorded(wallpapers[i].output);
        const Status kept = record(wallpapers[i].output, started[i]);
        // An unwritten record does not undo the wallpaper, but a later call cannot find this
        // swaybg to end it.
        if (!kept.ok()) notes << kept.error;
    }
    endAll(previous);
    return R::success(applied);
}

// Goes through hyprpaper's requests in the order it needs: every picture is preloaded before the
// first output is switched. A picture that cannot be loaded is therefore refused while all outputs
// still show what they had.
Result<DesktopApplied> showWithHyprpaper(const QList<OutputWallpaper>& wallpapers) {
    using R = Result<DesktopApplied>;
    // Sends one request and turns the answer into a Status. There are two ways to fail: hyprctl
    // itself did not run well, or it ran and passed on a refusal, which is kept with the words of
    // the request.
    const auto ask = [](const QStringList& words) -> Status {
        const Result<QString> answer =
            runProgram(QStringLiteral("hyprctl"), QStringList{QStringLiteral("hyprpaper")} + words);
        if (!answer.ok()) return Status::failure(answer.error);
        // hyprctl passes on what hyprpaper answers; anything but "ok" is its reason.
        if (answer.value.trimmed() != QLatin1String("ok")) {
            Failure refused(DesktopError::HyprpaperRefused);
            refused.path = words.join(QLatin1Char(' '));
            refused.detail = answer.value.trimmed();
            return Status::failure(refused);
        }
        return Status::success();
    };
    QStringList preloaded;
    for (const OutputWallpaper& w : wallpapers) {
        // hyprpaper is a separate process with its own working directory, so a relative path would
        // mean another file there.
        const QString path = QFileInfo(w.file).absoluteFilePath();
        if (hasLineBreak(path) || hasLineBreak(w.output))
            return R::failure(DesktopError::HyprpaperLineBreak);
        // A picture shared by several outputs is preloaded once. The check above comes first, so
        // each output's name is still looked at.
        if (preloaded.contains(path)) continue;
        if (const Status s = ask({QStringLiteral("preload"), path}); !s.ok())
            return R::failure(s.error);
        preloaded << path;
    }
    for (const OutputWallpaper& w : wallpapers) {
        // Output and path form a single argument, such as "DP-1,/home/me/a.png". The path must be
        // spelt exactly as it was preloaded, so it is made absolute in the same way.
        const QString target = w.output + QLatin1Char(',') + QFileInfo(w.file).absoluteFilePath();
        if (const Status s = ask({QStringLiteral("wallpaper"), target}); !s.ok())
            return R::failure(s.error);
    }
    // The pictures shown before are let go: hyprpaper keeps every preloaded one in memory.
    if (const Status s = ask({QStringLiteral("unload"), QStringLiteral("unused")}); !s.ok())
        return R::failure(s.error);
    return R::success(onOutputs(WallpaperWay::Hyprpaper, wallpapers));
}

Result<DesktopApplied> showWithSwww(const QList<OutputWallpaper>& wallpapers) {
    // One call per output, stopping at the first that fails; outputs served before it keep their
    // new picture.
    for (const OutputWallpaper& w : wallpapers) {
        const Result<QString> done =
            runProgram(QStringLiteral("swww"), {QStringLiteral("img"), QStringLiteral("--outputs"),
                                                w.output, QFileInfo(w.file).absoluteFilePath()});
        if (!done.ok()) return Result<DesktopApplied>::failure(done.error);
    }
    return Result<DesktopApplied>::success(onOutputs(WallpaperWay::Swww, wallpapers));
}

}  // namespace

Result<QList<ScreenArea>> jsonOutputs(const QByteArray& json, DesktopKind compositor) {
    using R = Result<QList<ScreenArea>>;
    // Any compositor but Hyprland is read with sway's field names.
    const JsonOutputFields& fields =
        compositor == DesktopKind::Hyprland ? kHyprlandFields : kSwayFields;
    const QString program = QString::fromLatin1(fields.program);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Valid JSON that is not a list, such as an error object, is refused like text that does not
    // parse.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return R::failure(toldOf(DesktopError::NoOutputList, program));
    QList<ScreenArea> outputs;
    int focused = -1;
    for (const QJsonValue& value : document.array()) {
        // An entry that is no object becomes an empty one. It has no size, so it is skipped by one
        // of the two checks below.
        const QJsonObject o = value.toObject();
        if (!fields.enabled(o)) continue;
        // A 1920x1080 mode on an output turned by 90 degrees becomes 1080x1920.
        const QSize size = turned(fields.mode(o), fields.quarterTurn(o));
        if (size.isEmpty()) continue;
        // Taken before the append, so it is this output's index among those kept. If the first
        // entry printed is disabled and the third is focused, focused is 1.
        if (o.value(QLatin1String("focused")).toBool()) focused = int(outputs.size());
        outputs.append(
            {o.value(QLatin1String("name")).toString(), QRect(fields.position(o), size)});
    }
    if (outputs.isEmpty()) return R::failure(toldOf(DesktopError::NoEnabledOutput, program));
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
    // Both coordinates may be negative, as for an output left of or above the layout's origin.
    // Matched against the trimmed line, since the pattern is anchored at both ends.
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
        // The blank-line check above also guards front(), which must not be called on an empty
        // string.
        if (!raw.front().isSpace()) {
            // The name ends at the first space. The other fields start out as disabled and without
            // a mode, so an output whose properties are missing is dropped at the end.
            found.append({raw.section(QLatin1Char(' '), 0, 0), false, {}, {}, false});
            continue;
        }
        // Indented text before the first output belongs to none and is passed over.
        if (found.isEmpty()) continue;
        // Points into found and stays good for this one line; a later append may move the
        // elements.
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
    // The order printed is kept, as nothing read here tells which output has the focus.
    QList<ScreenArea> outputs;
    for (const Output& o : found)
        if (o.enabled && !o.mode.isEmpty())
            outputs.append({o.name, QRect(o.position, turned(o.mode, o.quarterTurn))});
    if (outputs.isEmpty())
        return Result<QList<ScreenArea>>::failure(
            toldOf(DesktopError::NoEnabledOutput, QStringLiteral("wlr-randr")));
    return Result<QList<ScreenArea>>::success(outputs);
}

Result<QList<ScreenArea>> compositorOutputs(DesktopKind compositor) {
    using R = Result<QList<ScreenArea>>;
    if (compositor == DesktopKind::Sway || compositor == DesktopKind::Hyprland) {
        // "-r" and "-j" ask for JSON, which jsonOutputs needs, in place of text laid out for
        // people.
        const Result<QString> printed =
            compositor == DesktopKind::Sway
                ? runProgram(
                      QStringLiteral("swaymsg"),
                      {QStringLiteral("-t"), QStringLiteral("get_outputs"), QStringLiteral("-r")})
                : runProgram(QStringLiteral("hyprctl"),
                             {QStringLiteral("monitors"), QStringLiteral("-j")});
        if (!printed.ok()) return R::failure(printed.error);
        return jsonOutputs(printed.value.toUtf8(), compositor);
    }
    const Result<QString> printed = runProgram(QStringLiteral("wlr-randr"), {});
    if (!printed.ok()) return R::failure(printed.error);
    return wlrRandrOutputs(printed.value);
}

QString swaybgRecordFolder() {
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An unset variable and an empty one are treated alike; without this an empty one would put
    // the folder at "/ordelux".
    if (runtime.isEmpty())
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime + QStringLiteral("/ordelux");
}

Result<DesktopApplied> showOnOutputs(const QList<OutputWallpaper>& wallpapers,
                                     DesktopKind compositor) {
    if (wallpapers.isEmpty()) return Result<DesktopApplied>::failure(DesktopError::NoOutput);
    // The choice goes by what is running, not by what is installed. Hyprland tries hyprpaper, then
    // swww, then swaybg; sway goes straight to swaybg, even with a swww daemon running.
    if (compositor == DesktopKind::Hyprland && programRuns(QStringLiteral("hyprpaper")))
        return showWithHyprpaper(wallpapers);
    if (compositor != DesktopKind::Sway && programRuns(QStringLiteral("swww-daemon")))
        return showWithSwww(wallpapers);
    return showWithSwaybg(wallpapers, compositor);
}

Result<DesktopApplied> setWlrootsWallpaper(const ApplyRequest& request, DesktopKind compositor) {
    // Screens named in the request are taken as they are, and the compositor is asked only when
    // there are none.
    QList<ScreenArea> screens = request.screens;
    if (screens.isEmpty()) {
        const Result<QList<ScreenArea>> outputs = compositorOutputs(compositor);
        if (!outputs.ok()) return Result<DesktopApplied>::failure(outputs.error);
        screens = outputs.value;
    }
    QList<OutputWallpaper> wallpapers;
    // Files go to screens by index, and a screen beyond the end of screenFiles gets request.file:
    // with three screens and two files, the third shows the common picture.
    for (qsizetype i = 0; i < screens.size(); ++i)
        wallpapers.append({screens[i].name, request.screenFiles.value(i, request.file)});
    return showOnOutputs(wallpapers, compositor);
}

}  // namespace ordelux
