// The desktops of ordelux-cli without their servers: which desktop runs, what the compositors
// print read into outputs, the plan of a picture per monitor, and starting a detached program.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "cli/apply_plan.h"
#include "cli/cli_options.h"
#include "cli/cli_words.h"
#include "cli/plan_error.h"
#include "cli/desktop_programs.h"
#include "cli/desktop_wallpaper.h"
#include "cli/wlroots_desktop.h"
#include "test_support.h"

using namespace ordelux;

namespace {

// Sets the session's variables for one test and puts back what was there.
class SessionEnvironment {
  public:
    // A variable is saved only if it was set, even to an empty value, and is then removed whether
    // saved or not. The test therefore starts from four unset variables and sees none of the real
    // session it runs in.
    explicit SessionEnvironment(const QMap<QString, QString>& set) {
        for (const char* name : {"XDG_CURRENT_DESKTOP", "SWAYSOCK", "HYPRLAND_INSTANCE_SIGNATURE",
                                 "WAYLAND_DISPLAY"}) {
            if (qEnvironmentVariableIsSet(name)) saved_.insert(name, qgetenv(name));
            qunsetenv(name);
        }
        // Keys should be among the four names above, because the destructor clears only those and
        // anything else would stay set for later tests.
        for (auto it = set.begin(); it != set.end(); ++it)
            qputenv(it.key().toLatin1().constData(), it.value().toUtf8());
    }
    // Clears all four before restoring, so a variable that the test set but that was unset before
    // does not stay behind. A name missing from saved_ simply remains unset.
    ~SessionEnvironment() {
        for (const char* name :
             {"XDG_CURRENT_DESKTOP", "SWAYSOCK", "HYPRLAND_INSTANCE_SIGNATURE", "WAYLAND_DISPLAY"})
            qunsetenv(name);
        for (auto it = saved_.begin(); it != saved_.end(); ++it) qputenv(it.key(), it.value());
    }

  private:
    QMap<QByteArray, QByteArray> saved_;
};

// Keeps the order of the list, so comparing the result with expected names checks the order of the
// screens as well as which ones are there.
QStringList names(const QList<ScreenArea>& screens) {
    QStringList list;
    for (const ScreenArea& s : screens) list << s.name;
    return list;
}

// For arguments that have to parse: a failure ends the whole test program through qFatal. QVERIFY2
// cannot be used here, since on failure it does a plain return, which does not compile in a
// function that returns a value.
CliOptions applyOptions(const QStringList& arguments) {
    const Result<CliOptions> parsed = parseCliArguments(arguments);
    if (!parsed.ok()) qFatal("%s", qPrintable(parsed.error.words));
    return parsed.value;
}

// Two screens given right one first, as a display may list them: left is B, then A.
const QList<ScreenArea> kTwoScreens{{"A", QRect(1280, 0, 1920, 1080)},
                                    {"B", QRect(0, 0, 1280, 1024)}};

}  // namespace

// Lets QVariant carry a DesktopKind, which addColumn and QFETCH need. It has to stand at global
// scope and before the first use of the type in a test table.
Q_DECLARE_METATYPE(DesktopKind)

class TestDesktops : public QObject {
    Q_OBJECT

  private slots:
    // Each row gives the four session variables and the desktop they should lead to. An empty
    // string means that the variable is not set at all, as the test function skips it.
    void sessionTellsTheDesktop_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("sway");
        QTest::addColumn<QString>("hyprland");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<DesktopKind>("expected");
        // XDG_CURRENT_DESKTOP is a list separated by colons, so GNOME has to be found as the
        // second entry and not only when it is the whole value.
        QTest::newRow("GNOME on Wayland") << "ubuntu:GNOME"
                                          << ""
                                          << ""
                                          << "wayland-0" << DesktopKind::Gnome;
        QTest::newRow("KDE") << "KDE"
                             << ""
                             << ""
                             << "wayland-0" << DesktopKind::Plasma;
        QTest::newRow("sway by name") << "sway"
                                      << ""
                                      << ""
                                      << "wayland-1" << DesktopKind::Sway;
        // No desktop name here: the socket variable has to be enough on its own. The Hyprland row
        // with a signature checks the same for its variable.
        QTest::newRow("sway by its socket") << ""
                                            << "/run/sway.sock"
                                            << ""
                                            << "wayland-1" << DesktopKind::Sway;
        QTest::newRow("Hyprland by name") << "Hyprland"
                                          << ""
                                          << ""
                                          << "wayland-1" << DesktopKind::Hyprland;
        QTest::newRow("Hyprland by signature") << ""
                                               << ""
                                               << "abc_123"
                                               << "wayland-1" << DesktopKind::Hyprland;
        QTest::newRow("river") << "river"
                               << ""
                               << ""
                               << "wayland-1" << DesktopKind::Wlroots;
        QTest::newRow("labwc") << "wlroots:labwc"
                               << ""
                               << ""
                               << "wayland-1" << DesktopKind::Wlroots;
        QTest::newRow("Wayfire") << "Wayfire"
                                 << ""
                                 << ""
                                 << "wayland-1" << DesktopKind::Wlroots;
        // A name with no desktop of its own falls back on the display: with WAYLAND_DISPLAY set
        // the result is Wlroots, while the openbox row below, without it, gives Other.
        QTest::newRow("unknown on Wayland") << "Niri"
                                            << ""
                                            << ""
                                            << "wayland-1" << DesktopKind::Wlroots;
        QTest::newRow("unknown on X11") << "openbox"
                                        << ""
                                        << ""
                                        << "" << DesktopKind::Other;
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << "" << DesktopKind::Other;
    }
    void sessionTellsTheDesktop() {
        QFETCH(QString, current);
        QFETCH(QString, sway);
        QFETCH(QString, hyprland);
        QFETCH(QString, wayland);
        QFETCH(DesktopKind, expected);
        QMap<QString, QString> set;
        // Empty columns are left out and not set to an empty string, so runningDesktop() meets
        // truly missing variables.
        if (!current.isEmpty()) set.insert("XDG_CURRENT_DESKTOP", current);
        if (!sway.isEmpty()) set.insert("SWAYSOCK", sway);
        if (!hyprland.isEmpty()) set.insert("HYPRLAND_INSTANCE_SIGNATURE", hyprland);
        if (!wayland.isEmpty()) set.insert("WAYLAND_DISPLAY", wayland);
        // Has to be a named object that lives past the call below. A failing QCOMPARE returns
        // early, and the destructor still puts the real variables back.
        const SessionEnvironment environment(set);
        QCOMPARE(runningDesktop(), expected);
    }

    void desktopOptionNames() {
        QCOMPARE(desktopCalled("Sway"), std::optional(DesktopKind::Sway));
        QCOMPARE(desktopCalled("plasma"), std::optional(DesktopKind::Plasma));
        // Other is a real answer for x11, so an unknown name such as windows has to give an empty
        // optional instead of Other.
        QCOMPARE(desktopCalled("x11"), std::optional(DesktopKind::Other));
        QVERIFY(!desktopCalled("windows"));
        const Result<CliOptions> parsed =
            parseCliArguments({"a.jpg", "--apply", "--desktop", "hyprland", "--lock-screen"});
        QVERIFY2(parsed.ok(), qPrintable(parsed.error.words));
        // The parser keeps the desktop as the text that was typed; turning it into a DesktopKind
        // is left to desktopCalled().
        QCOMPARE(parsed.value.desktop, QStringLiteral("hyprland"));
        QVERIFY(parsed.value.lockScreen);
    }

    // sway prints the mode in physical pixels and the place in the layout; a quarter turn swaps.
    void swayOutputsRead() {
        // The rect of eDP-1 is its mode divided by the scale: 2560 / 1.5 is about 1707 and 1600 /
        // 1.5 about 1067. The two sizes differ on purpose, so that reading the wrong one shows up.
        // HDMI-A-1 is inactive and has no current_mode.
        const QByteArray json = R"([
          {"name": "eDP-1", "active": true, "focused": false, "scale": 1.5, "transform": "normal",
           "rect": {"x": 0, "y": 0, "width": 1707, "height": 1067},
           "current_mode": {"width": 2560, "height": 1600, "refresh": 60000}},
          {"name": "HDMI-A-1", "active": false, "rect": {"x": 0, "y": 0, "width": 0, "height": 0}},
          {"name": "DP-2", "active": true, "focused": true, "scale": 1.0, "transform": "90",
           "rect": {"x": 1707, "y": 0, "width": 1080, "height": 1920},
           "current_mode": {"width": 1920, "height": 1080, "refresh": 60000}}])";
        const Result<QList<ScreenArea>> outputs = swayOutputs(json);
        QVERIFY2(outputs.ok(), qPrintable(outputs.error.words));
        // The focused output comes first, although DP-2 is printed last and lies to the right of
        // eDP-1. The inactive HDMI-A-1 is dropped.
        QCOMPARE(names(outputs.value), (QStringList{"DP-2", "eDP-1"}));
        // The place comes from rect and the size from current_mode, 1920x1080, swapped to
        // 1080x1920 by the transform of 90.
        QCOMPARE(outputs.value[0].rect, QRect(1707, 0, 1080, 1920));
        QCOMPARE(outputs.value[1].rect, QRect(0, 0, 2560, 1600));
        // Unreadable text and a list with no active output are both failures, so a caller with an
        // ok result has at least one screen to plan for.
        QVERIFY(!swayOutputs("not json").ok());
        QVERIFY(!swayOutputs(R"([{"name": "X", "active": false}])").ok());
    }

    void hyprlandMonitorsRead() {
        // DP-3 has no "disabled" key and must count as switched on. Width and height are the mode
        // before any turn, and the scale does not alter them: DP-1 stays 3840 wide, though DP-3
        // begins at x 2560, which is 3840 / 1.5.
        const QByteArray json = R"([
          {"id": 0, "name": "DP-1", "width": 3840, "height": 2160, "x": 0, "y": 0,
           "scale": 1.5, "transform": 0, "focused": false, "disabled": false},
          {"id": 1, "name": "DP-3", "width": 2560, "height": 1440, "x": 2560, "y": 0,
           "scale": 1.0, "transform": 3, "focused": true},
          {"id": 2, "name": "HDMI-A-1", "width": 1920, "height": 1080, "x": 0, "y": 0,
           "disabled": true}])";
        const Result<QList<ScreenArea>> outputs = hyprlandMonitors(json);
        QVERIFY2(outputs.ok(), qPrintable(outputs.error.words));
        QCOMPARE(names(outputs.value), (QStringList{"DP-3", "DP-1"}));
        // Here the transform is a number, not a word: 3 is a turn of 270 degrees, so 2560x1440
        // becomes 1440x2560. DP-3 is first because it has the focus.
        QCOMPARE(outputs.value[0].rect, QRect(2560, 0, 1440, 2560));
        QCOMPARE(outputs.value[1].rect, QRect(0, 0, 3840, 2160));
    }

    void wlrRandrRead() {
        // A line without indent opens a new output and its first word is the name; the indented
        // lines below belong to it. The sample covers a current mode that is not the preferred
        // one, a mode marked as both, a negative position and a disabled output.
        const QString text = QStringLiteral(
            "eDP-1 \"Sharp Corporation 0x1453 (eDP-1)\"\n"
            "  Physical size: 290x180 mm\n"
            "  Enabled: yes\n"
            "  Modes:\n"
            "    2560x1600 px, 165.000000 Hz (preferred)\n"
            "    1920x1200 px, 60.000000 Hz (current)\n"
            "  Position: 0,0\n"
            "  Transform: normal\n"
            "  Scale: 1.250000\n"
            "DP-1 \"Dell Inc. DELL U2720Q (DP-1)\"\n"
            "  Enabled: yes\n"
            "  Modes:\n"
            "    3840x2160 px, 60.000000 Hz (preferred, current)\n"
            "  Position: -2160,-400\n"
            "  Transform: 270\n"
            "HDMI-A-1 \"Unknown\"\n"
            "  Enabled: no\n"
            "  Modes:\n"
            "    1920x1080 px, 60.000000 Hz (preferred)\n");
        const Result<QList<ScreenArea>> outputs = wlrRandrOutputs(text);
        QVERIFY2(outputs.ok(), qPrintable(outputs.error.words));
        // This text tells nothing about focus, so the printed order stays: DP-1 is second although
        // its x of -2160 puts it furthest left.
        QCOMPARE(names(outputs.value), (QStringList{"eDP-1", "DP-1"}));
        // The mode marked current counts, 1920x1200, not the preferred 2560x1600, and the scale of
        // 1.25 is not applied.
        QCOMPARE(outputs.value[0].rect, QRect(0, 0, 1920, 1200));
        QCOMPARE(outputs.value[1].rect, QRect(-2160, -400, 2160, 3840));
        QVERIFY(!wlrRandrOutputs(QStringLiteral("X \"x\"\n  Enabled: no\n")).ok());
    }

    void screensLeftToRightThenTopToBottom() {
        // Upper and lower share x 0, so y decides between them, 0 before 1080. The right screen
        // also has y 0 but comes last, because x is compared first.
        const QList<ScreenArea> screens{{"right", QRect(1920, 0, 800, 600)},
                                        {"lower", QRect(0, 1080, 1920, 1080)},
                                        {"upper", QRect(0, 0, 1920, 1080)}};
        QCOMPARE(names(leftToRight(screens)), (QStringList{"upper", "lower", "right"}));
    }

    // Pictures other than one or one per screen: a usage error that names both counts.
    void picturesMustMatchTheScreens() {
        const CliOptions options =
            applyOptions({"a.png", "b.png", "c.png", "--size", "screens", "--apply"});
        const Result<AppliedPlan> plan =
            planAppliedWallpapers(options, kTwoScreens, DesktopKind::Sway);
        QVERIFY(!plan.ok());
        QVERIFY(plan.error.is(PlanError::PicturesForScreens));
        // The count is the number of pictures given and the limit is the number of screens.
        QCOMPARE(plan.error.count, 3);
        QCOMPARE(plan.error.limit, 2);
    }

    // Given right to left, the pictures still go left to right: B (at x 0) takes the first.
    void onePicturePerMonitor_data() {
        // The same plan is expected on all three desktops, so the checks below take no account of
        // the row.
        QTest::addColumn<DesktopKind>("desktop");
        QTest::newRow("sway") << DesktopKind::Sway;
        QTest::newRow("Xfce") << DesktopKind::Xfce;
        QTest::newRow("X11 root") << DesktopKind::Other;
    }
    void onePicturePerMonitor() {
        QFETCH(DesktopKind, desktop);
        const TempFolder folder;
        // The test never creates the two pictures, so the plan has to be made from their names
        // alone.
        const CliOptions options = applyOptions({"first.png", "second.png", "--size", "screens",
                                                 "--apply", "-o", folder.path("w.png")});
        const Result<AppliedPlan> plan = planAppliedWallpapers(options, kTwoScreens, desktop);
        QVERIFY2(plan.ok(), qPrintable(failureWords(plan.error)));
        const AppliedPlan& p = plan.value;
        QCOMPARE(p.tasks.size(), 2);
        QCOMPARE(p.tasks[0].input, QStringLiteral("first.png"));
        // The screen's name goes between the base name and the suffix: w.png for screen B becomes
        // w-B.png.
        QCOMPARE(p.tasks[0].output.path, folder.path("w-B.png"));
        QCOMPARE(QSize(p.tasks[0].recipe.scr_w, p.tasks[0].recipe.scr_h), QSize(1280, 1024));
        QCOMPARE(p.tasks[1].input, QStringLiteral("second.png"));
        QCOMPARE(p.tasks[1].output.path, folder.path("w-A.png"));
        QCOMPARE(QSize(p.tasks[1].recipe.scr_w, p.tasks[1].recipe.scr_h), QSize(1920, 1080));
        QCOMPARE(names(p.request.screens), (QStringList{"B", "A"}));
        // screens and screenFiles run in parallel: the file at an index belongs to the screen at
        // the same index, so both must be in the same left to right order.
        QCOMPARE(p.request.screenFiles,
                 (QStringList{folder.path("w-B.png"), folder.path("w-A.png")}));
        // Each task writes straight to its final file, so nothing is left to compose and no
        // scratch folder is needed.
        QVERIFY(p.scratchFolder.isEmpty());
    }

    // GNOME holds one picture: the screens' parts are made apart and composed into -o.
    void onePictureForAllMonitorsIsComposed() {
        const TempFolder folder;
        const CliOptions options = applyOptions({"first.png", "second.png", "--size", "screens",
                                                 "--apply", "-o", folder.path("w.jpg")});
        const Result<AppliedPlan> plan =
            planAppliedWallpapers(options, kTwoScreens, DesktopKind::Gnome);
        QVERIFY2(plan.ok(), qPrintable(failureWords(plan.error)));
        const AppliedPlan& p = plan.value;
        QVERIFY(!p.scratchFolder.isEmpty());
        QCOMPARE(p.request.file, folder.path("w.jpg"));
        // The format follows the suffix of -o, with jpg read as jpeg.
        QCOMPARE(p.request.format, QByteArray("jpeg"));
        QCOMPARE(p.tasks.size(), 2);
        for (const WallpaperTask& task : p.tasks) {
            QVERIFY(task.output.path.startsWith(p.scratchFolder));
            QCOMPARE(task.output.format, QByteArray("bmp"));  // lossless until composed
        }
        QCOMPARE(p.tasks[0].input, QStringLiteral("first.png"));
        // The plan is only examined here and not carried out, so the test clears the scratch
        // folder itself.
        QDir(p.scratchFolder).removeRecursively();
        // One picture for all on such a desktop is a spanned wallpaper, as --span makes it.
        const Result<AppliedPlan> one = planAppliedWallpapers(
            applyOptions({"first.png", "--size", "screens", "--apply", "-o", folder.path("s.png")}),
            kTwoScreens, DesktopKind::Gnome);
        QVERIFY2(one.ok(), qPrintable(failureWords(one.error)));
        QVERIFY(one.value.request.span);
        QCOMPARE(one.value.tasks.size(), 1);
        // The size of the rectangle round both screens: 1280 + 1920 = 3200 wide, and the taller of
        // 1024 and 1080 high.
        QCOMPARE(QSize(one.value.tasks[0].recipe.scr_w, one.value.tasks[0].recipe.scr_h),
                 QSize(3200, 1080));
    }

    // On a Wayland compositor --apply alone makes each output's own; Plasma's files are named anew.
    void appliedNamesAndSizes() {
        const TempFolder folder;
        // Moves the user's data folder into the temporary one, so the default file names and the
        // removal further down do not touch real wallpapers.
        qputenv("XDG_DATA_HOME", folder.root().toUtf8());
        const Result<AppliedPlan> sway = planAppliedWallpapers(applyOptions({"a.png", "--apply"}),
                                                               kTwoScreens, DesktopKind::Sway);
        QVERIFY2(sway.ok(), qPrintable(failureWords(sway.error)));
        QCOMPARE(sway.value.tasks.size(), 2);
        QCOMPARE(QFileInfo(sway.value.tasks[0].output.path).fileName(),
                 QStringLiteral("wallpaper-B.bmp"));
        const Result<AppliedPlan> x11 = planAppliedWallpapers(applyOptions({"a.png", "--apply"}),
                                                              kTwoScreens, DesktopKind::Other);
        QCOMPARE(x11.value.tasks.size(), 1);  // the primary's size, as before
        // The first screen in the list, A, stands for the primary. Had the list been sorted left
        // to right first, this would be 1280, the width of B.
        QCOMPARE(x11.value.tasks[0].recipe.scr_w, 1920);
        const Result<AppliedPlan> plasma =
            planAppliedWallpapers(applyOptions({"a.png", "--size", "screens", "--apply"}),
                                  kTwoScreens, DesktopKind::Plasma);
        QVERIFY2(plasma.ok(), qPrintable(failureWords(plasma.error)));
        const QString name = QFileInfo(plasma.value.tasks[0].output.path).fileName();
        QVERIFY2(QRegularExpression("^wallpaper-\\d{17}-B\\.bmp$").match(name).hasMatch(),
                 qPrintable(name));
        // Earlier stamped files go; the current ones, the plain name and others' files stay.
        const QString ours = folder.path("ordelux");
        QDir().mkpath(ours);
        // Two stamped names, one with a screen part and one without, and with different suffixes,
        // should both be removed. The other two lack the stamp and should stay.
        for (const char* n : {"wallpaper-20250101000000000-B.bmp",
                              "wallpaper-20250101000000000.png", "wallpaper.bmp", "holiday.png"})
            writeBytes(ours + "/" + n, "x");
        const QString current = ours + "/wallpaper-20260101000000000-B.bmp";
        writeBytes(current, "x");
        // The argument lists the files to keep. The current file has the same stamped pattern as
        // the ones to remove, so only this list saves it.
        removeEarlierAppliedFiles({current});
        QCOMPARE(
            QDir(ours).entryList(QDir::Files, QDir::Name),
            (QStringList{"holiday.png", "wallpaper-20260101000000000-B.bmp", "wallpaper.bmp"}));
        qunsetenv("XDG_DATA_HOME");
    }

    // A background program: in a session of its own, not our child, with nothing of ours open.
    void detachedProgram() {
        const TempFolder folder;
        // Qt opens files with close-on-exec, which would hide a leak, but a descriptor from dup()
        // does not inherit that flag. The copy would reach the new program unless startDetached
        // closes it, and would then show up in the list of open descriptors below.
        QFile leaked(folder.path("leaked"));
        QVERIFY(leaked.open(QIODevice::WriteOnly));
        const int inherited = ::dup(leaked.handle());  // without close-on-exec
        const Result<DetachedProcess> started = startDetached("sleep", {"30"});
        ::close(inherited);
        QVERIFY2(started.ok(), qPrintable(started.error.words));
        const qint64 pid = started.value.pid;
        // Has to come before the checks in /proc: between fork and exec a child still has its
        // parent's name and may still hold its parent's files.
        QCOMPARE(waitUntilSettled(started.value, 5000), Settling::Settled);
        // A process is known by pid, start time and program name together. The two checks after
        // this change the name and then the start time, and each must fail, since a pid alone may
        // later be given to another process.
        QVERIFY(isSameProcess(started.value, "sleep"));
        QVERIFY(!isSameProcess(started.value, "swaybg"));
        QVERIFY(!isSameProcess({pid, started.value.startTime + 1}, "sleep"));
        QVERIFY(::getsid(pid_t(pid)) != ::getsid(0));
        const QStringList status =
            QString::fromLatin1(fileBytes(QStringLiteral("/proc/%1/status").arg(pid))).split('\n');
        // No line may name this test as the parent. The anchors make the whole number count, so
        // that parent 1234 is not taken for 123.
        QVERIFY(!status.filter(QRegularExpression("^PPid:\\s+" + QString::number(::getpid()) + "$"))
                     .size());
        QStringList open = QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                               .entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        open.sort();
        // Exactly the three standard streams: the duplicated descriptor would appear as a further
        // number. The loop then checks that each of the three points to /dev/null and not to the
        // terminal.
        QCOMPARE(open, (QStringList{"0", "1", "2"}));
        for (const QString& fd : open)
            QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd)).symLinkTarget(),
                     QStringLiteral("/dev/null"));
        ::kill(pid_t(pid), SIGTERM);
        // The program is not our child, so waitpid() cannot be used; its end is seen by asking
        // repeatedly until the process is no longer found.
        QTRY_VERIFY(!isSameProcess(started.value, "sleep"));
        QCOMPARE(waitUntilSettled(started.value, 1000), Settling::Ended);
    }

    // Both failures must come back from startDetached as an error with its own words: one for a
    // file that exists but does not run, the other for a program that is not found.
    void detachedProgramThatCannotRun() {
        const TempFolder folder;
        // Found on the PATH but not a program the system can run.
        const QString fake = folder.path("not-a-program");
        // The literal is split because E is a hexadecimal digit: written as one string, the escape
        // would run on into the letters of ELF.
        writeBytes(fake, QByteArray("\x7f"
                                    "ELF garbage"));
        // With the execute bit set, the failure has to come from the contents of the file and not
        // from a missing permission.
        QFile::setPermissions(fake, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
        const Result<DetachedProcess> started = startDetached(fake, {});
        QVERIFY(!started.ok());
        QVERIFY2(started.error.words.contains("cannot run"), qPrintable(started.error.words));
        const Result<DetachedProcess> missing = startDetached("ordelux-no-such-program", {});
        QVERIFY2(missing.error.words.contains("is not installed"), qPrintable(missing.error.words));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDesktops)
#include "tst_desktops.moc"
