// The desktops wing without the desktops' servers: which desktop runs and what it can do, what
// the compositors print read into outputs, the applied files, the data folder, the refusals by
// their codes, and starting a detached program.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <cerrno>
#include <thread>
#include <vector>

#include "desktops/applied_files.h"
#include "desktops/background_programs.h"
#include "desktops/data_folder.h"
#include "desktops/desktop_error.h"
#include "desktops/desktop_programs.h"
#include "desktops/desktop_traits.h"
#include "desktops/desktop_wallpaper.h"
#include "desktops/file_uri.h"
#include "desktops/gsettings_desktop.h"
#include "desktops/sway_background.h"
#include "desktops/wlroots_desktop.h"
#include "imageio/file_path.h"
#include "imageio/picture_errors.h"
#include "test_support.h"

using namespace ordelux;

namespace {

// Sets the session's variables for one test and puts back what was there.
class SessionEnvironment {
  public:
    // The four variables are saved and cleared before anything in set is applied, so a test sees
    // just the session it describes, even when the tests themselves run inside sway or GNOME. The
    // names in set should be among these four: another name would be put into the environment, but
    // neither saved here nor taken out by the destructor.
    explicit SessionEnvironment(const QMap<QString, QString>& set) {
        for (const char* name : {"XDG_CURRENT_DESKTOP", "SWAYSOCK", "HYPRLAND_INSTANCE_SIGNATURE",
                                 "WAYLAND_DISPLAY"}) {
            // Asking whether the variable is set keeps an empty value apart from an absent one:
            // the empty one is saved and comes back as empty, the absent one gets no entry.
            if (qEnvironmentVariableIsSet(name)) saved_.insert(name, qgetenv(name));
            qunsetenv(name);
        }
        for (auto it = set.begin(); it != set.end(); ++it)
            qputenv(it.key().toLatin1().constData(), it.value().toUtf8());
    }
    // Clearing comes first, so a variable that the test set but that was absent before ends up
    // absent again. Putting the saved values back alone would leave it behind for the next test.
    ~SessionEnvironment() {
        for (const char* name :
             {"XDG_CURRENT_DESKTOP", "SWAYSOCK", "HYPRLAND_INSTANCE_SIGNATURE", "WAYLAND_DISPLAY"})
            qunsetenv(name);
        for (auto it = saved_.begin(); it != saved_.end(); ++it) qputenv(it.key(), it.value());
    }

  private:
    // Holds just the variables that were set when the object was made. A name missing here means
    // that it has to be unset at the end.
    QMap<QByteArray, QByteArray> saved_;
};

// Keeps the order of the list, so a comparison with it checks how the screens were ordered as well
// as which were found.
QStringList names(const QList<ScreenArea>& screens) {
    QStringList list;
    for (const ScreenArea& s : screens) list << s.name;
    return list;
}

// Two screens given right one first, as a display may list them: left is B, then A.
const QList<ScreenArea> kTwoScreens{{"A", QRect(1280, 0, 1920, 1080)},
                                    {"B", QRect(0, 0, 1280, 1024)}};

// The failure's code, for messages.
int codeOf(const Failure& failure) {
    // A failure that holds no DesktopError, such as one with a SaveError, gives -1, so a test
    // message can still print a number for it.
    return int(failure.as<DesktopError>().value_or(DesktopError(-1)));
}

}  // namespace

// Lets a test table carry these enums in its columns, which pass through QVariant. The macro
// specialises a Qt template, so it stands outside the namespaces and before the first addColumn or
// QFETCH that names the type.
Q_DECLARE_METATYPE(DesktopKind)
Q_DECLARE_METATYPE(DesktopError)

class TestDesktops : public QObject {
    Q_OBJECT

  private slots:
    // An empty cell stands for a variable that is not set at all. The rows go from a desktop named
    // outright, through one known by its own variable, to the fallbacks.
    void sessionTellsTheDesktop_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("sway");
        QTest::addColumn<QString>("hyprland");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<DesktopKind>("expected");
        // XDG_CURRENT_DESKTOP may be a list parted by colons. Here the name that counts is the
        // second, after one that says nothing about the desktop.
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
        // Without a name in XDG_CURRENT_DESKTOP, SWAYSOCK alone has to be enough. WAYLAND_DISPLAY
        // is set as well, so this row also shows that the socket wins over the general Wayland
        // fallback.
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
        // A name that is not known still gets the wlroots way as long as WAYLAND_DISPLAY is set.
        // The next row has an unknown name without that variable and falls to Other.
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
        if (!current.isEmpty()) set.insert("XDG_CURRENT_DESKTOP", current);
        if (!sway.isEmpty()) set.insert("SWAYSOCK", sway);
        if (!hyprland.isEmpty()) set.insert("HYPRLAND_INSTANCE_SIGNATURE", hyprland);
        if (!wayland.isEmpty()) set.insert("WAYLAND_DISPLAY", wayland);
        // The object needs a name: it then lives to the end of the function, while an unnamed
        // temporary would put the old environment back before runningDesktop() reads it.
        const SessionEnvironment environment(set);
        QCOMPARE(runningDesktop(), expected);
    }

    void desktopOptionNames() {
        // Upper and lower case do not matter: "Sway" is found although the list of names below
        // writes it small. "plasma" and "kde" are both listed, and "x11" is the word for Other.
        QCOMPARE(desktopCalled("Sway"), std::optional(DesktopKind::Sway));
        QCOMPARE(desktopCalled("plasma"), std::optional(DesktopKind::Plasma));
        QCOMPARE(desktopCalled("x11"), std::optional(DesktopKind::Other));
        QVERIFY(!desktopCalled("windows"));
        // The whole text is compared, order included, so a desktop name that is added or moved
        // must be changed here too.
        QCOMPARE(desktopNames(),
                 QStringLiteral("gnome, cinnamon, mate, xfce, kde, plasma, sway, hyprland, "
                                "wlroots, x11"));
        // Each desktop's own name is one --desktop takes for it.
        for (const DesktopKind kind :
             {DesktopKind::Gnome, DesktopKind::Cinnamon, DesktopKind::Mate, DesktopKind::Xfce,
              DesktopKind::Plasma, DesktopKind::Sway, DesktopKind::Hyprland, DesktopKind::Wlroots,
              DesktopKind::Other})
            QCOMPARE(desktopCalled(desktopOptionName(kind)), std::optional(kind));
    }

    // What the rest of the program asks of a desktop, row by row.
    void desktopTraits_data() {
        // The wayland column is no statement about the running session: GNOME and Plasma have
        // false here, though sessionTellsTheDesktop finds both with WAYLAND_DISPLAY set. It is
        // true for sway, Hyprland and wlroots.
        QTest::addColumn<DesktopKind>("desktop");
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<bool>("onePicture");
        QTest::addColumn<bool>("newName");
        QTest::addColumn<bool>("needsScreens");
        QTest::addColumn<bool>("canSpan");
        QTest::addColumn<bool>("lockScreen");
        // clang-format off
        QTest::newRow("GNOME") << DesktopKind::Gnome << false << true << true << false << true << true;
        QTest::newRow("Cinnamon") << DesktopKind::Cinnamon << false << true << true << false << true << true;
        QTest::newRow("MATE") << DesktopKind::Mate << false << true << true << false << true << true;
        QTest::newRow("Xfce") << DesktopKind::Xfce << false << false << true << true << true << false;
        // Plasma can do with no list of screens and cannot span. The desktops with false for
        // canSpan, this one and the three below it, are the ones refusedBeforeAnyProgram expects
        // to be turned away with CannotSpan.
        QTest::newRow("Plasma") << DesktopKind::Plasma << false << false << true << false << false << true;
        // With false for newName, sway is given the same file name at each change. That is why
        // appliedFiles expects the plain wallpaper.png for it and a stamped name for Plasma,
        // Hyprland, GNOME and Xfce.
        QTest::newRow("sway") << DesktopKind::Sway << true << false << false << true << false << false;
        QTest::newRow("Hyprland") << DesktopKind::Hyprland << true << false << true << true << false << false;
        QTest::newRow("wlroots") << DesktopKind::Wlroots << true << false << false << true << false << false;
        QTest::newRow("X11 root") << DesktopKind::Other << false << false << false << true << true << false;
        // clang-format on
    }
    void desktopTraits() {
        QFETCH(DesktopKind, desktop);
        QFETCH(bool, wayland);
        QFETCH(bool, onePicture);
        QFETCH(bool, newName);
        QFETCH(bool, needsScreens);
        QFETCH(bool, canSpan);
        QFETCH(bool, lockScreen);
        const DesktopTraits& traits = traitsOf(desktop);
        // Comparing the kind shows that the row found belongs to the desktop asked for. Two
        // desktops with equal flags, such as GNOME and Cinnamon, could otherwise be swapped
        // unnoticed.
        QCOMPARE(traits.kind, desktop);
        QCOMPARE(traits.wayland, wayland);
        QCOMPARE(traits.onePictureForAllScreens, onePicture);
        QCOMPARE(traits.newNamePerChange, newName);
        QCOMPARE(traits.needsScreens, needsScreens);
        QCOMPARE(traits.canSpan, canSpan);
        QCOMPARE(traits.hasLockScreen(), lockScreen);
        // Each desktop in the table must come with something to call for applying; an empty entry
        // would fail here rather than at the first real apply.
        QVERIFY(traits.apply);
    }

    // sway prints the mode in physical pixels and the place in the layout; a quarter turn swaps.
    void swayOutputsRead() {
        // For eDP-1 the rect is the scaled size, 2560 / 1.5 = 1707 rounded, so the expected size
        // comes from current_mode and the rect gives the place alone. DP-2 has the mode 1920x1080
        // turned by 90, which makes 1080x1920 at (1707, 0). HDMI-A-1 is not active and has no
        // mode, and must be left out.
        const QByteArray json = R"([
          {"name": "eDP-1", "active": true, "focused": false, "scale": 1.5, "transform": "normal",
           "rect": {"x": 0, "y": 0, "width": 1707, "height": 1067},
           "current_mode": {"width": 2560, "height": 1600, "refresh": 60000}},
          {"name": "HDMI-A-1", "active": false, "rect": {"x": 0, "y": 0, "width": 0, "height": 0}},
          {"name": "DP-2", "active": true, "focused": true, "scale": 1.0, "transform": "90",
           "rect": {"x": 1707, "y": 0, "width": 1080, "height": 1920},
           "current_mode": {"width": 1920, "height": 1080, "refresh": 60000}}])";
        const Result<QList<ScreenArea>> outputs = jsonOutputs(json, DesktopKind::Sway);
        QVERIFY2(outputs.ok(), qPrintable(QString::number(codeOf(outputs.error))));
        // The focused output is expected first, although it is printed last and lies to the right.
        // This is not the order that leftToRight() gives.
        QCOMPARE(names(outputs.value), (QStringList{"DP-2", "eDP-1"}));
        QCOMPARE(outputs.value[0].rect, QRect(1707, 0, 1080, 1920));
        QCOMPARE(outputs.value[1].rect, QRect(0, 0, 2560, 1600));
        const Failure notJson = jsonOutputs("not json", DesktopKind::Sway).error;
        QVERIFY(notJson.is(DesktopError::NoOutputList));
        // The detail is the command whose answer could not be read, so that a message can name it.
        QCOMPARE(notJson.detail, QStringLiteral("swaymsg -t get_outputs"));
        // Here the list itself is readable but has no active output left in it, which is a
        // different code from the unreadable text above.
        QVERIFY(jsonOutputs(R"([{"name": "X", "active": false}])", DesktopKind::Sway)
                    .error.is(DesktopError::NoEnabledOutput));
    }

    void hyprlandMonitorsRead() {
        // Hyprland gives the mode's width and height directly on the monitor and the turn as a
        // number. Transform 3 is a quarter turn, so 2560x1440 becomes 1440x2560; the scale of 1.5
        // leaves DP-1 at 3840x2160. DP-3 has no "disabled" key and still counts as enabled.
        const QByteArray json = R"([
          {"id": 0, "name": "DP-1", "width": 3840, "height": 2160, "x": 0, "y": 0,
           "scale": 1.5, "transform": 0, "focused": false, "disabled": false},
          {"id": 1, "name": "DP-3", "width": 2560, "height": 1440, "x": 2560, "y": 0,
           "scale": 1.0, "transform": 3, "focused": true},
          {"id": 2, "name": "HDMI-A-1", "width": 1920, "height": 1080, "x": 0, "y": 0,
           "disabled": true}])";
        const Result<QList<ScreenArea>> outputs = jsonOutputs(json, DesktopKind::Hyprland);
        QVERIFY2(outputs.ok(), qPrintable(QString::number(codeOf(outputs.error))));
        // As with sway, the focused monitor comes first, although it is the second in the text.
        QCOMPARE(names(outputs.value), (QStringList{"DP-3", "DP-1"}));
        QCOMPARE(outputs.value[0].rect, QRect(2560, 0, 1440, 2560));
        QCOMPARE(outputs.value[1].rect, QRect(0, 0, 3840, 2160));
        const Failure none =
            jsonOutputs(R"([{"name": "X", "width": 9, "height": 9, "disabled": true}])",
                        DesktopKind::Hyprland)
                .error;
        QVERIFY(none.is(DesktopError::NoEnabledOutput));
        QCOMPARE(none.detail, QStringLiteral("hyprctl monitors"));
    }

    void wlrRandrRead() {
        // A line without indent starts an output and its first word is the name; the indented
        // lines below belong to it. The size is that of the mode marked current, so eDP-1 is
        // 1920x1200 and not the preferred 2560x1600. For DP-1 both marks share one pair of
        // brackets, and Transform 270 turns 3840x2160 into 2160x3840. It also lacks the Scale and
        // Physical size lines, which must do no harm.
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
        QVERIFY2(outputs.ok(), qPrintable(QString::number(codeOf(outputs.error))));
        // This text does not tell which output has the focus, so the printed order is expected,
        // even though DP-1 lies further left at -2160. The negative place must come through with
        // its sign.
        QCOMPARE(names(outputs.value), (QStringList{"eDP-1", "DP-1"}));
        QCOMPARE(outputs.value[0].rect, QRect(0, 0, 1920, 1200));
        QCOMPARE(outputs.value[1].rect, QRect(-2160, -400, 2160, 3840));
        QVERIFY(wlrRandrOutputs(QStringLiteral("X \"x\"\n  Enabled: no\n"))
                    .error.is(DesktopError::NoEnabledOutput));
    }

    void screensLeftToRightThenTopToBottom() {
        // "upper" and "lower" share x = 0, so y decides between them. "right" has a smaller y than
        // "lower" (0 against 1080) but goes last, because x is compared first.
        const QList<ScreenArea> screens{{"right", QRect(1920, 0, 800, 600)},
                                        {"lower", QRect(0, 1080, 1920, 1080)},
                                        {"upper", QRect(0, 0, 1920, 1080)}};
        QCOMPARE(names(leftToRight(screens)), (QStringList{"upper", "lower", "right"}));
    }

    // A program's failure names the program and carries what it said on its error output.
    void programFailures_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<DesktopError>("expected");
        QTest::addColumn<QString>("detail");
        // A program that cannot be found has a code of its own, apart from one that ran and
        // failed, so that the user can be told what to install.
        QTest::newRow("not installed") << "ordelux-no-such-program" << QStringList{} << 5000
                                       << DesktopError::NotInstalled << "";
        // The spaces around the words and the newline from echo are expected to be gone from the
        // detail.
        QTest::newRow("exits with its reason")
            << "sh" << QStringList{"-c", "echo '  no such key ' >&2; exit 3"} << 5000
            << DesktopError::ProgramFailed << "no such key";
        QTest::newRow("exits without a word")
            << "false" << QStringList{} << 5000 << DesktopError::ProgramFailed << "";
        // With nothing on the error output, what the program printed on its normal output is taken
        // as the reason. The row before has neither, and its detail stays empty.
        QTest::newRow("gives its reason on its output")
            << "sh" << QStringList{"-c", "echo 'no shell to ask'; exit 1"} << 5000
            << DesktopError::ProgramFailed << "no shell to ask";
        // The limit of 200 ms ends the wait long before the ten seconds of sleep are over, so the
        // row costs a fifth of a second.
        QTest::newRow("does not finish")
            << "sleep" << QStringList{"10"} << 200 << DesktopError::TimedOut << "";
    }
    void programFailures() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, timeoutMs);
        QFETCH(DesktopError, expected);
        QFETCH(QString, detail);
        const Result<QString> ran = runProgram(program, arguments, timeoutMs);
        QVERIFY(!ran.ok());
        QCOMPARE(codeOf(ran.error), int(expected));
        QCOMPARE(ran.error.path, program);
        QCOMPARE(ran.error.detail, detail);
        // On success the value is the normal output alone, with its final newline kept; the words
        // on the error output are not mixed in. A caller that wants the bare text has to trim it.
        const Result<QString> ok = runProgram("sh", {"-c", "echo out; echo err >&2"});
        QVERIFY(ok.ok());
        QCOMPARE(ok.value, QStringLiteral("out\n"));
    }

    // What is refused before any desktop program runs, by its code and values.
    void refusedBeforeAnyProgram() {
        // One request is changed step by step, so each refusal depends on what the steps before
        // left in it. Here three picture files meet two screens: count carries the 3 that were
        // given, limit the 2 that fit.
        ApplyRequest request;
        request.file = "w.png";
        request.screens = kTwoScreens;
        request.screenFiles = QStringList{"a.png", "b.png", "c.png"};
        const Failure mismatch = setDesktopWallpaper(request, DesktopKind::Gnome).error;
        QVERIFY(mismatch.is(DesktopError::PicturesForScreens));
        QCOMPARE(mismatch.count, 3);
        QCOMPARE(mismatch.limit, 2);

        // The files are cleared so that their number is no longer a reason to refuse, and spanning
        // is the one thing left to object to.
        request.screenFiles.clear();
        request.span = true;
        for (const DesktopKind desktop : {DesktopKind::Plasma, DesktopKind::Sway,
                                          DesktopKind::Hyprland, DesktopKind::Wlroots}) {
            const Failure cannot = setDesktopWallpaper(request, desktop).error;
            QVERIFY(cannot.is(DesktopError::CannotSpan));
            QCOMPARE(cannot.detail, desktopOptionName(desktop));
        }
        // One screen is no spanning.
        request.screens = {kTwoScreens[0]};
        // NoDesktop needs a session without any display. SessionEnvironment does not cover
        // DISPLAY, so that one is taken out by hand next to it. The request still asks to span,
        // which the X11 root could do.
        const SessionEnvironment bare({});
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        const Failure noDesktop = setDesktopWallpaper(request, DesktopKind::Other).error;
        // Put back before the check below, because a failing QVERIFY returns from the function at
        // once and would leave the later tests without DISPLAY.
        if (!display.isEmpty()) qputenv("DISPLAY", display);
        QVERIFY(noDesktop.is(DesktopError::NoDesktop));
    }

    // A composed wallpaper whose parts cannot be read back is refused naming the part.
    void composedPartsMustLoad() {
        const TempFolder folder;
        ApplyRequest request;
        request.file = folder.path("w.png");
        request.format = "png";
        request.screens = kTwoScreens;
        request.screenFiles =
            QStringList{folder.path("missing-A.png"), folder.path("missing-B.png")};
        // MATE shows one picture for all screens, so the two files have to be loaded and put
        // together first. Both are missing, and the failure names the first of them.
        const Failure unread = setDesktopWallpaper(request, DesktopKind::Mate).error;
        QVERIFY(unread.is(DesktopError::CannotReadBack));
        QCOMPARE(unread.path, folder.path("missing-A.png"));
        // The refusal must come before the composed picture is written, so that no file is left at
        // the target.
        QVERIFY(!QFileInfo::exists(request.file));
    }

    // The applied wallpaper's name: plain, or stamped anew where the desktop needs a new name.
    void appliedFiles() {
        const TempFolder folder;
        qputenv("XDG_DATA_HOME", folder.root().toUtf8());
        // The guard runs on each way out, also when a failing check returns early, so the later
        // tests do not write into a folder that is gone. It is declared after the folder and
        // therefore runs before the folder is removed.
        const auto unset = qScopeGuard([] { qunsetenv("XDG_DATA_HOME"); });
        // The format is called "jpeg" but the ending is "jpg", so the ending is not simply the
        // format's name.
        QCOMPARE(appliedWallpaperPath("jpeg"), folder.path("ordelux/wallpaper.jpg"));
        // A data folder whose name is no UTF-8 keeps its bytes.
        qputenv("XDG_DATA_HOME", "/d/caf\xe9");
        // Compared as bytes, since the single byte e9 is not valid UTF-8 and an ordinary
        // conversion to QString and back would lose it.
        QCOMPARE(nativePath(appliedWallpaperPath("png")),
                 QByteArray("/d/caf\xe9/ordelux/wallpaper.png"));
        qputenv("XDG_DATA_HOME", folder.root().toUtf8());
        QCOMPARE(appliedWallpaperFile(kAppliedWallpaperFormat, DesktopKind::Sway),
                 folder.path("ordelux/wallpaper.png"));
        for (const DesktopKind desktop :
             {DesktopKind::Plasma, DesktopKind::Hyprland, DesktopKind::Gnome, DesktopKind::Xfce}) {
            const QString name = QFileInfo(appliedWallpaperFile("png", desktop)).fileName();
            // Seventeen digits hold a moment down to the millisecond: 4 for the year, 2 each for
            // month, day, hour, minute and second, and 3 for the milliseconds.
            QVERIFY2(QRegularExpression("^wallpaper-\\d{17}\\.png$").match(name).hasMatch(),
                     qPrintable(name));
        }
        // Runs that start in the same millisecond each get a name of their own, also from
        // threads that each open the folder's record of the last name given.
        {
            // Each thread writes to a list of its own, so the lists need no lock. The outer list
            // must keep its size while the threads run, since they hold references to its
            // elements.
            QList<QStringList> names(4);
            std::vector<std::thread> racing;
            for (QStringList& mine : names)
                racing.emplace_back([&mine] {
                    for (int i = 0; i < 50; ++i)
                        mine << appliedWallpaperFile("png", DesktopKind::Gnome);
                });
            // The names are read after this, so the threads must have ended. Leaving a std::thread
            // unjoined would also end the whole program when the vector is destroyed.
            for (std::thread& thread : racing) thread.join();
            QSet<QString> distinct;
            for (const QStringList& mine : names) distinct.unite(QSet<QString>(mine.begin(), mine.end()));
            // Four threads with 50 names each make 200. A name given twice would count once in the
            // set and bring the number below that.
            QCOMPARE(distinct.size(), 200);
            // A file linked in under the apply lock takes its moment from the same record.
            const QString linked = folder.path("linked.png");
            writeBytes(linked, "x");
            const Result<QString> fresh = freshAppliedName(linked);
            QVERIFY(fresh.ok());
            QVERIFY(!distinct.contains(fresh.value));
            // The stamps have the same number of digits behind the same prefix, so comparing the
            // names as text compares their moments. The fresh one must be later than the last name
            // the first thread got.
            QVERIFY(QFileInfo(fresh.value).fileName() > QFileInfo(names[0].last()).fileName());
            // Removed because the listings further down match "wallpaper*" and would otherwise
            // find this file as well.
            QFile::remove(fresh.value);
        }
        // Earlier stamped files go (those given before, and those left over from long ago); the
        // current ones, the plain name, others' files and a racing apply's fresh one stay.
        const QString ours = folder.path("ordelux");
        QDir().mkpath(ours);
        for (const char* n : {"wallpaper-20250101000000000-B.bmp",
                              "wallpaper-20250101000000000.png", "wallpaper.bmp", "holiday.png"})
            writeBytes(ours + "/" + n, "x");
        {
            // The modification time is set back by an hour to make this file a leftover from long
            // ago; the date in its name would not do that. The block closes the file before the
            // clean-up looks at it.
            QFile old(ours + "/wallpaper-20250101000000000.png");
            QVERIFY(old.open(QIODevice::ReadWrite));
            QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                    QFileDevice::FileModificationTime));
        }
        // This first call removes the hour-old .png and keeps the -B file, which it is given as
        // current. It also makes the -B file one that was given before, which the next call relies
        // on.
        removeEarlierAppliedFiles({ours + "/wallpaper-20250101000000000-B.bmp"}, DesktopKind::Sway);
        const QString racing = ours + "/wallpaper-20260101000000001.png";
        writeBytes(racing, "x");
        const QString current = ours + "/wallpaper-20260101000000000-B.bmp";
        writeBytes(current, "x");
        // Now the older -B file goes although it was written moments ago, because the call before
        // named it. The file called racing is just as new but was never named in a call, so it
        // could belong to another apply still under way, and it stays.
        removeEarlierAppliedFiles({current}, DesktopKind::Sway);
        QCOMPARE(QDir(ours).entryList({"wallpaper*"}, QDir::Files, QDir::Name),
                 (QStringList{"wallpaper-20260101000000000-B.bmp",
                              "wallpaper-20260101000000001.png", "wallpaper.bmp"}));
        QFile::remove(racing);
        // Plasma's lock screen still names one of the files given before: it is kept.
        const QString locked = ours + "/wallpaper-20250101000000000.png";
        writeBytes(locked, "x");
        // Names locked as one of the current files, so that from here on it counts as given
        // before. Without this step the next call would keep it merely for being new, and the lock
        // screen's part in it would not be tested.
        removeEarlierAppliedFiles({locked, current}, DesktopKind::Plasma);
        qputenv("XDG_CONFIG_HOME", folder.path("config").toUtf8());
        const auto unsetConfig = qScopeGuard([] { qunsetenv("XDG_CONFIG_HOME"); });
        QDir().mkpath(folder.path("config"));
        // The settings file names the picture as a file URI and not as a plain path, so the two
        // have to be brought to the same form before they can match.
        writeBytes(folder.path("config/kscreenlockerrc"),
                   "[Greeter]\nWallpaperPlugin=org.kde.image\n\n"
                   "[Greeter][Wallpaper][org.kde.image][General]\nImage=" +
                       fileUri(locked).toUtf8() + "\n");
        // The list of current files no longer has locked in it, so the entry in the lock screen's
        // settings is what keeps it.
        removeEarlierAppliedFiles({current}, DesktopKind::Plasma);
        QCOMPARE(QDir(ours).entryList({"*.png", "*.bmp"}, QDir::Files, QDir::Name),
                 (QStringList{"holiday.png", "wallpaper-20250101000000000.png",
                              "wallpaper-20260101000000000-B.bmp", "wallpaper.bmp"}));
        // Once the lock screen names another, it goes too.
        QFile::remove(folder.path("config/kscreenlockerrc"));
        // The file is still only moments old, so it has to go as one given before. The call that
        // spared it must therefore not have dropped it from the record.
        removeEarlierAppliedFiles({current}, DesktopKind::Plasma);
        QVERIFY(!QFileInfo::exists(locked));
    }

    // A file written elsewhere reaches the desktop under a name it has not seen, the same file.
    void freshNames() {
        const TempFolder folder;
        qputenv("XDG_DATA_HOME", folder.path("data").toUtf8());
        const auto unset = qScopeGuard([] { qunsetenv("XDG_DATA_HOME"); });
        // The ending is in capitals on purpose: the fresh name is expected to end in ".png".
        const QString mine = folder.path("wall.PNG");
        writeBytes(mine, "first");
        QSet<QString> seen;
        for (int i = 0; i < 3; ++i) {
            const Result<QString> fresh = freshAppliedName(mine);
            QVERIFY(fresh.ok());
            QVERIFY2(isStampedAppliedFile(fresh.value), qPrintable(fresh.value));
            QVERIFY(fresh.value.endsWith(".png"));
            QCOMPARE(fileBytes(fresh.value), QByteArray("first"));
            // The source is the same file in each round, so a name derived from its path or
            // content alone would repeat. The desktop would then see no change.
            QVERIFY(!seen.contains(fresh.value));
            seen.insert(fresh.value);
        }
        // Neither the user's own file nor the plain applied name counts as stamped. This matters
        // because removeEarlierAppliedFiles() must leave both of them where they are.
        QVERIFY(!isStampedAppliedFile(mine));
        QVERIFY(!isStampedAppliedFile(folder.path("data/ordelux/wallpaper.bmp")));
    }

    // In a data folder whose name is no UTF-8, a fresh name is made and the one given before
    // goes, by the folder's own bytes.
    void appliedFilesInAFolderOfOtherBytes() {
        const TempFolder folder;
        // Built from bytes, because the name cannot be written as ordinary text. The folder is not
        // made here, so freshAppliedName() has to create it under exactly these bytes.
        const QByteArray data = QFile::encodeName(folder.root()) + "/caf\xe9";
        qputenv("XDG_DATA_HOME", data);
        // Qt cannot remove a folder of such a name: its files go by their bytes.
        const auto unset = qScopeGuard([&] {
            qunsetenv("XDG_DATA_HOME");
            const QByteArray ours = data + "/ordelux";
            // The folder may be missing if the test failed early, and then there is nothing to
            // empty. The entries "." and ".." are passed to unlink too, which refuses them. The
            // inner folder goes before the outer one, as rmdir takes empty folders only.
            if (DIR* listing = ::opendir(ours.constData())) {
                while (const dirent* entry = ::readdir(listing))
                    ::unlink((ours + '/' + entry->d_name).constData());
                ::closedir(listing);
            }
            ::rmdir(ours.constData());
            ::rmdir(data.constData());
        });
        const QString mine = folder.path("wall.png");
        writeBytes(mine, "picture");
        const Result<QString> first = freshAppliedName(mine);
        QVERIFY(first.ok());
        QVERIFY(nativePath(first.value).startsWith(data + "/ordelux/wallpaper-"));
        QVERIFY(isStampedAppliedFile(first.value));
        // Naming the first file as current makes it one given before, so the second call below has
        // a reason to remove it although it is brand new.
        removeEarlierAppliedFiles({first.value}, DesktopKind::Gnome);
        const Result<QString> second = freshAppliedName(mine);
        QVERIFY(second.ok());
        removeEarlierAppliedFiles({second.value}, DesktopKind::Gnome);
        // Asked of the system directly, so the answer rests on the bytes of the name. The content
        // of entry is not used; the return value tells whether the file is there.
        struct stat entry {};
        QVERIFY(::stat(nativePath(first.value).constData(), &entry) != 0);
        QCOMPARE(::stat(nativePath(second.value).constData(), &entry), 0);
    }

    // A failed apply leaves what the desktop names as it was, and removes the name it made.
    void failedApplyChangesNothingNamed() {
        const TempFolder folder;
        qputenv("XDG_DATA_HOME", folder.path("data").toUtf8());
        const QByteArray path = qgetenv("PATH");
        // With a PATH that leads to no folder, gsettings cannot be found, and the apply fails
        // after the request itself has been accepted.
        qputenv("PATH", folder.path("no-programs").toUtf8());  // no gsettings
        const auto restore = qScopeGuard([&] {
            qunsetenv("XDG_DATA_HOME");
            qputenv("PATH", path);
        });
        QDir().mkpath(folder.path("data/ordelux"));
        // Plays the file that an earlier apply gave to the desktop and that is still shown. It
        // must outlive the failed attempt, or the desktop would be left with a name that leads
        // nowhere.
        const QString named = folder.path("data/ordelux/wallpaper-20250101000000000.bmp");
        writeBytes(named, "shown");
        const QString mine = folder.path("wall.bmp");
        writeBytes(mine, "new");
        ApplyRequest request;
        request.file = mine;
        const Failure failed = setDesktopWallpaper(request, DesktopKind::Gnome).error;
        QVERIFY(failed.is(DesktopError::NotInstalled));
        QCOMPARE(fileBytes(named), QByteArray("shown"));
        QCOMPARE(fileBytes(mine), QByteArray("new"));
        // The listing holds the earlier file alone, so the name made for the failed attempt is
        // gone. The pattern leaves out other files of the folder, such as apply.lock.
        QCOMPARE(QDir(folder.path("data/ordelux")).entryList({"wallpaper*"}, QDir::Files),
                 QStringList{"wallpaper-20250101000000000.bmp"});
    }

    // Applies take one lock for their whole change: another holder waits.
    void applyLockExcludes() {
        const TempFolder folder;
        qputenv("XDG_DATA_HOME", folder.path("data").toUtf8());
        const auto unset = qScopeGuard([] { qunsetenv("XDG_DATA_HOME"); });
        const QString lockFile = folder.path("data/ordelux/apply.lock");
        const auto othersMayTake = [&] {
            // With -n, flock gives up at once instead of waiting, and the result is 0 only when it
            // got the lock and ran "true". Being a separate process, it opens the lock file for
            // itself and competes like a second run of the program.
            return QProcess::execute("flock", {"-n", lockFile, "true"}) == 0;
        };
        {
            ApplyLock lock;
            QVERIFY(lock.take().ok());
            QVERIFY(QFileInfo::exists(lockFile));
            QVERIFY(!othersMayTake());
        }
        // The lock is released by the end of the block, with no call for it. This check also shows
        // that the flock program works here: if it were missing, the refusal above would pass for
        // the wrong reason.
        QVERIFY(othersMayTake());
    }

    // A file URI carries the path's bytes, percent-encoded: a name of other bytes than UTF-8
    // keeps them; MATE's plain path refuses such a name before any program runs.
    // sway's own background told again from its swaybg's arguments, for the outputs given.
    void swayBackgroundAgain_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("commands");
        const QStringList outputs{"DP-1", "HDMI-A-1"};
        // "*" stands for the outputs handed to the function, and one command comes out for each,
        // in their order.
        QTest::newRow("a picture for all")
            << QStringList{"-o", "*", "-i", "/usr/share/backgrounds/sway/blue.png", "-m", "fill"}
            << QStringList{"output DP-1 bg /usr/share/backgrounds/sway/blue.png fill",
                           "output HDMI-A-1 bg /usr/share/backgrounds/sway/blue.png fill"};
        // The options after an -o belong to that output until the next -o. HDMI-A-1 keeps its own
        // picture with the colour as a fourth word, and "*" fills in DP-1 alone, although it comes
        // later in the arguments.
        QTest::newRow("an output's own over all, a fallback colour kept")
            << QStringList{"-o", "HDMI-A-1", "-i", "/w/a.jpg", "-m", "fit", "-c", "#102030",
                           "-o", "*", "-c", "#aabbcc"}
            << QStringList{"output DP-1 bg #aabbcc solid_color",
                           "output HDMI-A-1 bg /w/a.jpg fit #102030"};
        QTest::newRow("nothing drawn on one output")
            << QStringList{"-o", "DP-1", "-c", "#336699"}
            << QStringList{"output DP-1 bg #336699 solid_color"};
        QTest::newRow("sway runs a swaybg with nothing to draw") << QStringList{} << QStringList{};
        // A semicolon would start a new command for sway, so a colour or mode that is not of the
        // expected form must not be passed on. DP-1 loses its picture because of the mode, even
        // though the path itself is plain, and does not fall back to the entry for "*".
        QTest::newRow("what cannot be told safely is black")
            << QStringList{"-o", "*", "-c", "red; exec touch ran", "-o", "DP-1", "-i", "/w/a.png",
                           "-m", "fill; exec x"}
            << QStringList{"output DP-1 bg #000000 solid_color",
                           "output HDMI-A-1 bg #000000 solid_color"};
        // The picture comes before any -o, so there is no output it could belong to. The arguments
        // as a whole are then given up and no command is made, which differs from the black of the
        // row above.
        QTest::newRow("not swaybg's shape") << QStringList{"-i", "/w/a.png", "-o", "*"}
                                            << QStringList{};
    }
    void swayBackgroundAgain() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, commands);
        const TempFolder folder;
        // The folder is where links to pictures with awkward paths would go. The picture paths in
        // these rows are plain or end up as black, so no command leads into it.
        QCOMPARE(swayBackgroundCommands(arguments, {"DP-1", "HDMI-A-1"}, folder.root()), commands);
    }

    // A picture whose path sway would read as other words reaches it through a plain link.
    void swayBackgroundThroughALink() {
        const TempFolder folder;
        const QString links = folder.path("links");
        QDir().mkpath(links);
        // Space, apostrophe, dollar sign, brackets and star are in one path. The file need not
        // exist, because a symbolic link merely stores the path as text.
        const QString odd = folder.path("own dir/it's $(touch ran) *.png");
        const QStringList commands =
            swayBackgroundCommands({"-o", "*", "-i", odd, "-m", "fill"}, {"DP-1"}, links);
        // The link carries the output's name, so two outputs with different pictures would not
        // share one link.
        QCOMPARE(commands, QStringList{"output DP-1 bg " + links + "/sway-background-DP-1 fill"});
        QCOMPARE(QFileInfo(links + "/sway-background-DP-1").symLinkTarget(), odd);
        // A folder of links whose own name is not plain: black, no link.
        const QString unplain = folder.path("link dir");
        QDir().mkpath(unplain);
        QCOMPARE(swayBackgroundCommands({"-o", "*", "-i", odd, "-m", "fill"}, {"DP-1"}, unplain),
                 QStringList{"output DP-1 bg #000000 solid_color"});
        QVERIFY(QDir(unplain).isEmpty());
    }

    void fileUris_data() {
        QTest::addColumn<QByteArray>("native");
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("text");
        QTest::newRow("plain") << QByteArray("/p/wall.png") << "file:///p/wall.png" << true;
        // One byte e9 becomes one %E9. Taking it for the letter and encoding that as UTF-8 would
        // give %C3%A9, the name of another file.
        QTest::newRow("not UTF-8")
            << QByteArray("/p/caf\xe9.png") << "file:///p/caf%E9.png" << false;
        QTest::newRow("Japanese") << QByteArray("/p/\xe5\xa3\x81.png") << "file:///p/%E5%A3%81.png"
                                  << true;
        // The percent sign is itself encoded, as %25, so that decoding gives back the name as it
        // was. The apostrophe, dollar sign and brackets are encoded as well.
        QTest::newRow("reserved") << QByteArray("/p/a b%#?'$(x).png")
                                  << "file:///p/a%20b%25%23%3F%27%24%28x%29.png" << true;
    }
    void fileUris() {
        QFETCH(QByteArray, native);
        QFETCH(QString, uri);
        QFETCH(bool, text);
        const QString path = pathFromNative(native);
        QCOMPARE(nativePath(path), native);
        // Making an absolute path absolute must not change its bytes, even where they are no
        // UTF-8.
        QCOMPARE(nativePath(absolutePathOf(path)), native);
        QCOMPARE(fileUri(path), uri);
        QCOMPARE(isTextPath(path), text);
        // The refusal below concerns names that are no text, so the other rows are done here.
        if (text) return;
        const QByteArray programs = qgetenv("PATH");
        // With no program to be found, a name check that came too late would show up as
        // NotInstalled instead of NameNotText. This is how the test proves that nothing is run
        // first.
        qputenv("PATH", "/nonexistent");
        const auto restore = qScopeGuard([&] { qputenv("PATH", programs); });
        ApplyRequest request;
        request.file = path;
        const Failure refused = setMateWallpaper(request, DesktopKind::Mate).error;
        QVERIFY2(refused.is(DesktopError::NameNotText),
                 qPrintable(QString::number(codeOf(refused))));
        QCOMPARE(refused.path, path);
    }

    // The data folder is made for the user alone, and refused where others may write to it.
    void dataFolder() {
        const TempFolder folder;
        const QString made = folder.path("data/ordelux");
        QVERIFY(prepareDataFolder(made).ok());
        QCOMPARE(QFileInfo(made).permissions() & (QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        // The same folder that was just accepted is opened to everyone. An existing folder is
        // therefore judged again at each call, and the mode is set by chmod because the process's
        // umask does not touch it.
        QVERIFY(::chmod(QFile::encodeName(made).constData(), 0777) == 0);
        const Failure open = prepareDataFolder(made).error;
        QVERIFY(open.is(DesktopError::DataFolderWritableByOthers));
        QCOMPARE(open.path, made);

        writeBytes(folder.path("file"), "not a folder");
        // A file stands where a parent folder would be needed. The failure names the folder that
        // was asked for, and its cause tells why it could not be made.
        const Failure blocked = makeFolder(folder.path("file/below")).error;
        QVERIFY(blocked.is(SaveError::FolderNotMade));
        QCOMPARE(blocked.path, folder.path("file/below"));
        QVERIFY(blocked.cause && blocked.cause->is(SaveError::NotAFolder));
    }

    // gsettings prints strings in GVariant text, with GLib's escapes: each is read back as the
    // string it stands for, so that a setting that was kept is never called lost.
    void printedGvariantStrings_data() {
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("meant");
        // The value does not fit into 16 bits, so a QString holds it as two units, while GVariant
        // text writes it as a single \U with eight digits. The reader has to turn one into the
        // other.
        const char32_t tag = 0xe0067;  // a tag character of a flag, not printable: \U
        QTest::newRow("plain") << "'/home/u/w.png'\n"
                               << "/home/u/w.png";
        // GVariant text changes to double quotes when the string has an apostrophe in it, so both
        // kinds of quote must be accepted as the outer pair.
        QTest::newRow("apostrophe, in double quotes") << "\"it's\""
                                                      << "it's";
        QTest::newRow("backslash and quote") << R"('a\\b\'c')"
                                             << R"(a\b'c)";
        QTest::newRow("bell and the other letters")
            << R"('\a\b\f\n\r\t\v')" << QStringLiteral("\a\b\f\n\r\t\v");
        QTest::newRow("16-bit code") << R"('x\u200dy')" << QStringLiteral("x\u200dy");
        QTest::newRow("beyond 16 bits")
            << R"('x\U000e0067y')"
            << QStringLiteral("x") + QString::fromUcs4(&tag, 1) + QStringLiteral("y");
    }
    void printedGvariantStrings() {
        QFETCH(QString, printed);
        QFETCH(QString, meant);
        QCOMPARE(printedGvariantString(printed), std::optional<QString>(meant));
        // Also sends the string through gvariantString() and back. The text it writes may differ
        // from what gsettings prints for the same string, as long as it is read as the same one.
        QCOMPARE(printedGvariantString(gvariantString(meant)), std::optional<QString>(meant));
    }
    void printedGvariantOfNoString() {
        // An empty list, a number and an unclosed string give no value at all, and not an empty
        // string, so a caller can tell a setting that is empty from one that is no string.
        QCOMPARE(printedGvariantString("@as []"), std::nullopt);
        QCOMPARE(printedGvariantString("42"), std::nullopt);
        QCOMPARE(printedGvariantString("'unclosed"), std::nullopt);
    }

    // A background program: in a session of its own, not our child, with nothing of ours open.
    void detachedProgram() {
        const TempFolder folder;
        QFile leaked(folder.path("leaked"));
        QVERIFY(leaked.open(QIODevice::WriteOnly));
        // Qt opens files with close-on-exec, so leaked itself would not reach another program. The
        // copy made by dup lacks that flag and would be inherited, which gives the test something
        // to find.
        const int inherited = ::dup(leaked.handle());  // without close-on-exec
        const Result<DetachedProcess> started = startDetached("sleep", {"30"});
        ::close(inherited);
        QVERIFY2(started.ok(), qPrintable(started.error.detail));
        const qint64 pid = started.value.pid;
        QCOMPARE(waitUntilSettled(started.value, 5000), Settling::Settled);
        QVERIFY(isSameProcess(started.value, "sleep"));
        QVERIFY(!isSameProcess(started.value, "swaybg"));
        // A process number can be used again after its process has ended. The start time tells the
        // two apart, so a value that is off by one must not match, even with the right number and
        // name.
        QVERIFY(!isSameProcess({pid, started.value.startTime + 1}, "sleep"));
        QVERIFY(::getsid(pid_t(pid)) != ::getsid(0));
        const QStringList status =
            QString::fromLatin1(fileBytes(QStringLiteral("/proc/%1/status").arg(pid))).split('\n');
        // The status line naming our own process as the parent must be missing. The pattern is
        // anchored at both ends, so a longer number that begins with ours does not match.
        QVERIFY(!status.filter(QRegularExpression("^PPid:\\s+" + QString::number(::getpid()) + "$"))
                     .size());
        QStringList open = QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                               .entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        open.sort();
        // Just the three standard streams may be open, which shows that the copy made above was
        // closed before the program started. The loop below then checks that they lead to
        // /dev/null.
        QCOMPARE(open, (QStringList{"0", "1", "2"}));
        for (const QString& fd : open)
            QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd)).symLinkTarget(),
                     QStringLiteral("/dev/null"));
        ::kill(pid_t(pid), SIGTERM);
        // The signal is answered in its own time, and since the program is not our child it cannot
        // be waited for. The check is therefore repeated until it holds or the macro's time runs
        // out.
        QTRY_VERIFY(!isSameProcess(started.value, "sleep"));
        QCOMPARE(waitUntilSettled(started.value, 1000), Settling::Ended);
    }

    void detachedProgramThatCannotRun() {
        const TempFolder folder;
        // Found on the PATH but not a program the system can run.
        const QString fake = folder.path("not-a-program");
        // The text starts like an ELF program but has no valid header, so the system refuses to
        // run it. The literal is in two parts because the E would otherwise be read as another
        // digit of \x7f.
        writeBytes(fake, QByteArray("\x7f"
                                    "ELF garbage"));
        // The right to execute is needed to get past the search for the program. The failure then
        // comes from starting it, as CannotRun, and not as NotInstalled like the missing program
        // below.
        QFile::setPermissions(fake, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
        const Result<DetachedProcess> started = startDetached(fake, {});
        QVERIFY(started.error.is(DesktopError::CannotRun));
        QCOMPARE(started.error.path, fake);
        QVERIFY(!started.error.detail.isEmpty());  // the system's reason
        const Result<DetachedProcess> missing = startDetached("ordelux-no-such-program", {});
        QVERIFY(missing.error.is(DesktopError::NotInstalled));
        QCOMPARE(missing.error.path, QStringLiteral("ordelux-no-such-program"));
    }
};

// Gives the tests a QCoreApplication without a window system, so they run where there is no
// display and do not depend on the session variables they change.
QTEST_GUILESS_MAIN(TestDesktops)
#include "tst_desktops.moc"
