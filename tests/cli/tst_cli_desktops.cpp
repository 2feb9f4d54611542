// ordelux-cli over the desktops wing: the plan of an --apply run for a desktop and its screens,
// and the words of the wing's codes.
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>

#include "cli/apply_plan.h"
#include "cli/cli_parser.h"
#include "cli/cli_words.h"
#include "cli/plan_error.h"
#include "cli/wallpaper_plan.h"
#include "desktops/desktop_error.h"
#include "imageio/picture_errors.h"
#include "test_support.h"

using namespace ordelux;

namespace {

// Keeps the list's order, so comparing the result with a literal list checks the order of the
// screens as well as which ones they are.
QStringList names(const QList<ScreenArea>& screens) {
    QStringList list;
    for (const ScreenArea& s : screens) list << s.name;
    return list;
}

// Parses a command line that must be valid. The QtTest check macros return from a void test
// function, so they cannot be used in a helper that returns a value; qFatal ends the whole program
// instead, with the parser's reason as its last message.
CliOptions applyOptions(const QStringList& arguments) {
    const Result<CliOptions> parsed = parseCliArguments(arguments);
    if (!parsed.ok()) qFatal("%s", qPrintable(failureWords(parsed.error)));
    return parsed.value;
}

// Two screens given right one first, as a display may list them: left is B, then A.
const QList<ScreenArea> kTwoScreens{{"A", QRect(1280, 0, 1920, 1080)},
                                    {"B", QRect(0, 0, 1280, 1024)}};

// Builds a failure with the two texts the wording may draw on. Codes whose sentence speaks only of
// a file pass an empty detail and give the path.
Failure withDetail(DesktopError error, const QString& detail, const QString& path = {}) {
    Failure failure(error);
    failure.detail = detail;
    failure.path = path;
    return failure;
}

}  // namespace

// Both types travel through test data columns, which store values as QVariant and so need them
// known to the meta-type system. The macro specializes a Qt template, so it stands at global
// scope, outside the unnamed namespace and ahead of the first addColumn or QFETCH.
Q_DECLARE_METATYPE(DesktopKind)
Q_DECLARE_METATYPE(Failure)

class TestCliDesktops : public QObject {
    Q_OBJECT

  private slots:
    void desktopOption() {
        const Result<CliOptions> parsed =
            parseCliArguments({"a.jpg", "--apply", "--desktop", "hyprland", "--lock-screen"});
        QVERIFY2(parsed.ok(), qPrintable(failureWords(parsed.error)));
        QCOMPARE(parsed.value.desktop, QStringLiteral("hyprland"));
        QVERIFY(parsed.value.lockScreen);
        // A desktop name the parser does not know is refused while the command line is read,
        // before there is any plan.
        const Result<CliOptions> unknown =
            parseCliArguments({"a.jpg", "--apply", "--desktop", "windows"});
        QVERIFY(!unknown.ok());
    }

    // Pictures other than one or one per screen: a usage error that names both counts.
    void picturesMustMatchTheScreens() {
        // Three pictures pass the parser, or applyOptions would end the program here: the parser
        // does not know the screens, so only the planning step can compare the counts.
        const CliOptions options =
            applyOptions({"a.png", "b.png", "c.png", "--size", "screens", "--apply"});
        const Result<AppliedPlan> plan =
            planAppliedWallpapers(options, kTwoScreens, DesktopKind::Sway);
        QVERIFY(!plan.ok());
        QVERIFY(plan.error.is(PlanError::PicturesForScreens));
        // count carries the pictures given (3) and limit the screens present (2), the two numbers
        // the message needs.
        QCOMPARE(plan.error.count, 3);
        QCOMPARE(plan.error.limit, 2);
    }

    // Given right to left, the pictures still go left to right: B (at x 0) takes the first.
    void onePicturePerMonitor_data() {
        // These three desktops can show a different file on each screen, so one test body expects
        // the same plan from all of them. GNOME, which cannot, has its own test below.
        QTest::addColumn<DesktopKind>("desktop");
        QTest::newRow("sway") << DesktopKind::Sway;
        QTest::newRow("Xfce") << DesktopKind::Xfce;
        QTest::newRow("X11 root") << DesktopKind::Other;
    }
    void onePicturePerMonitor() {
        QFETCH(DesktopKind, desktop);
        const TempFolder folder;
        const CliOptions options = applyOptions({"first.png", "second.png", "--size", "screens",
                                                 "--apply", "-o", folder.path("w.png")});
        const Result<AppliedPlan> plan = planAppliedWallpapers(options, kTwoScreens, desktop);
        QVERIFY2(plan.ok(), qPrintable(failureWords(plan.error)));
        const AppliedPlan& p = plan.value;
        // A wrong size ends the test here, so the indexes 0 and 1 used below are in range.
        QCOMPARE(p.tasks.size(), 2);
        QCOMPARE(p.tasks[0].input, QStringLiteral("first.png"));
        // The screen's name goes between the base name and the suffix of -o: w.png for screen B
        // becomes w-B.png. The two tasks therefore never write to one file.
        QCOMPARE(p.tasks[0].output.path, folder.path("w-B.png"));
        // Each recipe takes the size of its own screen, so B's picture is made at 1280x1024
        // although A is larger.
        QCOMPARE(QSize(p.tasks[0].recipe.scr_w, p.tasks[0].recipe.scr_h),
                 QSize(1280, 1024));
        QCOMPARE(p.tasks[1].input, QStringLiteral("second.png"));
        QCOMPARE(p.tasks[1].output.path, folder.path("w-A.png"));
        QCOMPARE(QSize(p.tasks[1].recipe.scr_w, p.tasks[1].recipe.scr_h),
                 QSize(1920, 1080));
        // The request's screens and screenFiles are parallel lists: entry i of one belongs to
        // entry i of the other. Both follow the left-to-right order of the tasks; reordering only
        // one of them would put pictures on the wrong screens.
        QCOMPARE(names(p.request.screens), (QStringList{"B", "A"}));
        QCOMPARE(p.request.screenFiles,
                 (QStringList{folder.path("w-B.png"), folder.path("w-A.png")}));
        // The tasks write the final files directly, so there is nothing to compose and no scratch
        // folder.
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
        // This must hold before the checks below: any path starts with an empty string, so the
        // startsWith test would prove nothing, and QDir takes an empty path as the working
        // directory, which the removal further down would then delete.
        QVERIFY(!p.scratchFolder.isEmpty());
        QCOMPARE(p.request.file, folder.path("w.jpg"));
        // No --format was given, so the format follows from the .jpg suffix of -o. It applies to
        // the composed file, while the parts have a format of their own.
        QCOMPARE(p.request.format, QByteArray("jpeg"));
        QCOMPARE(p.tasks.size(), 2);
        for (const WallpaperTask& task : p.tasks) {
            QVERIFY(task.output.path.startsWith(p.scratchFolder));
            QCOMPARE(task.output.format, QByteArray("bmp"));  // lossless until composed
        }
        QCOMPARE(p.tasks[0].input, QStringLiteral("first.png"));
        // The plan is never carried out here, so the test itself clears away the scratch folder.
        QDir(p.scratchFolder).removeRecursively();
        // One picture for all on such a desktop is a spanned wallpaper, as --span makes it.
        const Result<AppliedPlan> one = planAppliedWallpapers(
            applyOptions({"first.png", "--size", "screens", "--apply", "-o", folder.path("s.png")}),
            kTwoScreens, DesktopKind::Gnome);
        QVERIFY2(one.ok(), qPrintable(failureWords(one.error)));
        QVERIFY(one.value.request.span);
        QCOMPARE(one.value.tasks.size(), 1);
        // The size of the rectangle around both screens: 1280 + 1920 = 3200 wide, and the larger
        // of 1024 and 1080 high.
        QCOMPARE(
            QSize(one.value.tasks[0].recipe.scr_w, one.value.tasks[0].recipe.scr_h),
            QSize(3200, 1080));
    }

    // On a Wayland compositor --apply alone makes each output's own; Plasma's files are named anew.
    void appliedNamesAndSizes() {
        const TempFolder folder;
        // Without -o the wallpaper goes into the user's data folder. Pointing that at the
        // temporary folder before the first plan keeps the test out of the real one.
        qputenv("XDG_DATA_HOME", folder.root().toUtf8());
        const Result<AppliedPlan> sway = planAppliedWallpapers(applyOptions({"a.png", "--apply"}),
                                                               kTwoScreens, DesktopKind::Sway);
        QVERIFY2(sway.ok(), qPrintable(failureWords(sway.error)));
        QCOMPARE(sway.value.tasks.size(), 2);
        // The default base name is wallpaper, and the first task is again for B, the leftmost
        // screen.
        QCOMPARE(QFileInfo(sway.value.tasks[0].output.path).fileName(),
                 QStringLiteral("wallpaper-B.png"));
        const Result<AppliedPlan> x11 = planAppliedWallpapers(applyOptions({"a.png", "--apply"}),
                                                              kTwoScreens, DesktopKind::Other);
        QCOMPARE(x11.value.tasks.size(), 1);  // the primary's size, as before
        // 1920 is the width of A, which comes first in the list but is not the leftmost screen.
        QCOMPARE(x11.value.tasks[0].recipe.scr_w, 1920);
        const Result<AppliedPlan> plasma =
            planAppliedWallpapers(applyOptions({"a.png", "--size", "screens", "--apply"}),
                                  kTwoScreens, DesktopKind::Plasma);
        QVERIFY2(plasma.ok(), qPrintable(failureWords(plasma.error)));
        const QString name = QFileInfo(plasma.value.tasks[0].output.path).fileName();
        // The digits differ from run to run, so the name is matched by its pattern instead of a
        // fixed text.
        QVERIFY2(QRegularExpression("^wallpaper-\\d{17}-B\\.png$").match(name).hasMatch(),
                 qPrintable(name));
        // The environment belongs to the whole process, so the variable is removed before the next
        // test runs.
        qunsetenv("XDG_DATA_HOME");
    }

    // The command line's English words of the wing's codes, and how a wallpaper was set.
    void desktopCodesWorded_data() {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("expected");
        // A program's own reason follows its name after a colon. The next row gives no reason and
        // expects the sentence to end without a colon.
        QTest::newRow("program failed with its reason")
            << programFailure(DesktopError::ProgramFailed, "gsettings", "no such schema")
            << "gsettings failed: no such schema";
        QTest::newRow("program failed without a word")
            << programFailure(DesktopError::ProgramFailed, "false") << "false failed";
        QTest::newRow("cannot start, no reason")
            << programFailure(DesktopError::CannotStart, "swaybg") << "cannot start swaybg";
        // Here the detail is a key that picks the words and is not printed itself: kde gives "KDE
        // Plasma", and wlroots in the next row gives "this Wayland compositor".
        QTest::newRow("Plasma cannot span")
            << withDetail(DesktopError::CannotSpan, "kde")
            << "KDE Plasma cannot span one picture over several screens";
        QTest::newRow("a compositor cannot span")
            << withDetail(DesktopError::CannotSpan, "wlroots")
            << "this Wayland compositor cannot span one picture over several screens";
        QTest::newRow("no lock screen on the root window")
            << withDetail(DesktopError::NoLockScreenPicture, "x11")
            << "the X11 root window has no lock-screen picture to set; only the wallpaper was set";
        // For this code the detail is printed as it stands, schema and key together.
        QTest::newRow("setting lost")
            << withDetail(DesktopError::SettingNotKept, "org.gnome.desktop.background picture-uri")
            << "the desktop's settings did not keep org.gnome.desktop.background picture-uri (is "
               "the session's settings service running?)";
        // because() attaches the cause, whose own words are added after a colon, so the final
        // sentence is made of two failures worded separately.
        QTest::newRow("lock screen not set, and why")
            << Failure(DesktopError::LockScreenNotSet)
                   .because(programFailure(DesktopError::NotInstalled, "kwriteconfig5"))
            << "the wallpaper is set, the lock screen not: kwriteconfig5 is not installed";
        QTest::newRow("composition not written, and why")
            << withDetail(DesktopError::CompositionNotWritten, {}, "/x/w.png")
                   .because(Failure(SaveError::DiskFull))
            << "cannot write /x/w.png: the disk is full";
        // Built by hand because withDetail takes only a DesktopError and this code is a SaveError.
        Failure folder(SaveError::FolderNotMade);
        folder.path = "/x/y";
        QTest::newRow("folder not made")
            << std::move(folder).because(Failure(SaveError::NotAFolder))
            << "cannot make the folder /x/y: a file that is not a folder stands on its way";
        // The desktop wing's own code of this name, separate from the PlanError one checked above,
        // with the same meaning of count and limit.
        Failure pictures(DesktopError::PicturesForScreens);
        pictures.count = 3;
        pictures.limit = 2;
        QTest::newRow("pictures for screens") << pictures << "3 pictures for 2 screens";
        // Worded by what happened, not as a service that may not run.
        QTest::newRow("setting read-only")
            << withDetail(DesktopError::SettingReadOnly, "org.gnome.desktop.background picture-uri")
            << "the desktop's setting org.gnome.desktop.background picture-uri may not be changed "
               "(it is locked down, or its database is read-only)";
        QTest::newRow("setting changed meanwhile")
            << withDetail(DesktopError::SettingChangedMeanwhile,
                          "org.gnome.desktop.background picture-uri")
            << "another program changed the desktop's setting org.gnome.desktop.background "
               "picture-uri while it was being set";
        QTest::newRow("name not text")
            << withDetail(DesktopError::NameNotText, {}, "/p/caf.png")
            << "the desktop takes file names as UTF-8 text, and /p/caf.png is none: name it with "
               "UTF-8 (-o)";
        // This sentence puts its cause in brackets, unlike the rows above that add it after a
        // colon.
        QTest::newRow("no Plasma shell, and the tool's words")
            << Failure(DesktopError::NoPlasmaShell)
                   .because(programFailure(DesktopError::ProgramFailed,
                                           "plasma-apply-wallpaperimage", "no shell"))
            << "Plasma's shell is not on the session bus (plasma-apply-wallpaperimage failed: no "
               "shell)";
        QTest::newRow("GNOME's lock screen")
            << withDetail(DesktopError::LockScreenShowsWallpaper, "GNOME")
            << "GNOME's lock screen has no picture of its own; it shows the desktop's wallpaper";
    }

    // A screen's part of a name is shortened to keep the name within 255 bytes; the user's
    // part is kept whole.
    void screenOutputsFitANameLength() {
        // 250 of 255 bytes are taken, which leaves five: the dash and the last four characters of
        // the screen's name, so HEADLESS-1 becomes SS-1.
        const QString user = QString(246, QLatin1Char('w'));  // with ".png": 250 bytes
        const QString one = screenOutput("/p/" + user + ".png", "HEADLESS-1");
        const QString two = screenOutput("/p/" + user + ".png", "HEADLESS-2");
        // Its end kept, where the outputs' names differ.
        QCOMPARE(one, "/p/" + user + "-SS-1.png");
        // Keeping the front instead would give -HEAD for both screens, and the second file would
        // replace the first.
        QCOMPARE(two, "/p/" + user + "-SS-2.png");
        // Measured in UTF-8 because the limit counts bytes, not characters.
        QCOMPARE(QFileInfo(one).fileName().toUtf8().size(), 255);
        // Room enough: the screen's whole name.
        QCOMPARE(screenOutput("/p/w.png", "HEADLESS-1"), QString("/p/w-HEADLESS-1.png"));
        // 249 + 4 = 253 bytes leave room for two more: the dash and one character, so DP-12
        // shrinks to 2.
        const QString tight = QString(249, QLatin1Char('w'));
        QCOMPARE(screenOutput("/p/" + tight + ".png", "DP-12"), "/p/" + tight + "-2.png");
    }
    // Runs once for each row above and compares the whole sentence, so any change of wording in
    // the program must be made in the rows too.
    void desktopCodesWorded() {
        QFETCH(Failure, failure);
        QFETCH(QString, expected);
        QCOMPARE(failureWords(failure), expected);
    }
    // One object is reused, so fields set earlier remain: count is still 2 for gsettings and
    // detail is still filled for the root window. The expected texts show that each way prints
    // only the fields that concern it.
    void waysWorded() {
        DesktopApplied applied;
        applied.way = WallpaperWay::Swaybg;
        applied.count = 2;
        QCOMPARE(wayWords(applied), QStringLiteral("swaybg on 2 output(s)"));
        applied.way = WallpaperWay::Gsettings;
        applied.detail = "org.mate.background picture-filename";
        QCOMPARE(wayWords(applied),
                 QStringLiteral("gsettings org.mate.background picture-filename"));
        applied.way = WallpaperWay::X11Root;
        QCOMPARE(wayWords(applied), QStringLiteral("the X11 root window"));
    }
};

// No GUI application is created, so the test needs no display: the screens and the desktop kind
// are passed in as plain values.
QTEST_GUILESS_MAIN(TestCliDesktops)
#include "tst_cli_desktops.moc"
