// The window's files, offscreen on a screen of 1920 x 1200: the save's format by extension, the
// file dialogs' size, columns and first folder, and the wallpaper set on the desktop.
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFileDialog>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSlider>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "desktops/desktop_error.h"
#include "imageio/encoders/written_format.h"
#include "test_support.h"
#include "window/common_dialog.h"
#include "window/desktop_setter.h"
#include "window/failure_texts.h"
#include "window/form1.h"
#include "window/surface_menu.h"
#include "window/texts.h"
#include "window_fixture.h"

using namespace ordelux;

class TestWindowFiles : public WindowFixture {
    Q_OBJECT

    TempFolder home_;  // the user's configuration and data folders of this test

    // The answer has to be queued before the click, since the command asks for the file name while
    // it runs.
    void load(const QString& path) {
        dialog_.openAnswers << path;
        click("Command3");
    }
    // Works as load() does, with the answer queued first. The format entry is separate: a test
    // that wants one other than the default puts it in saveEntries beforehand.
    void save(const QString& path) {
        dialog_.saveAnswers << path;
        click("Command4");
    }
    // Opens the surface's context menu as a right click would and runs its wallpaper entry to the
    // end. The entry must be enabled, so callers load a picture first.
    void chooseSetWallpaper() {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(300, 400),
                                form_->mapToGlobal(QPoint(300, 400)));
        // sendEvent delivers the event before it returns, so the menu can be looked up on the next
        // line without waiting.
        QApplication::sendEvent(form_, &event);
        auto* menu = control<SurfaceMenu>("SurfaceMenu");
        QVERIFY(menu->setWallpaper->isEnabled());
        menu->setWallpaper->trigger();
        // Triggering an action from code does not close its menu as a click does, so it is closed
        // by hand.
        menu->close();
        // The command may still be running after the trigger; callers read its results as soon as
        // this helper returns.
        waitForCommandEnd();
    }
    QString configHome() const { return home_.path("config"); }
    QString dataHome() const { return home_.path("data"); }

  private slots:
    // Points the configuration and data folders into the temporary folder before the first window
    // opens, so the tests neither read nor change the user's own. Only the configuration folder is
    // created here; the data folder is left for the wallpaper command or a test to make.
    void initTestCase() {
        QVERIFY(QDir().mkpath(configHome()));
        qputenv("XDG_CONFIG_HOME", configHome().toLocal8Bit());
        qputenv("XDG_DATA_HOME", dataHome().toLocal8Bit());
        // A bare X11 session, whatever the desktop the tests run from.
        for (const char* name :
             {"XDG_CURRENT_DESKTOP", "WAYLAND_DISPLAY", "SWAYSOCK", "HYPRLAND_INSTANCE_SIGNATURE"})
            qunsetenv(name);
    }
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    // ---- the save's format ----

    // The name's extension says the format; a name that names none (no extension, or one of no
    // written format) takes the format of the entry chosen in the dialog, and keeps its name.
    void saveWritesTheFormatItsNameAsks_data() {
        // Counted from 1, as FilterIndex is.
        QTest::addColumn<int>("entry");  // 1 BMP, 2 PNG, 3 JPEG, 4 WebP
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("BMP entry, no extension") << 1 << "wallpaper" << QByteArray("bmp");
        QTest::newRow("BMP entry, .bmp") << 1 << "w.bmp" << QByteArray("bmp");
        // "txt" names no written format, so entry 1 decides and BMP bytes go into a file still
        // called w.txt.
        QTest::newRow("BMP entry, unknown extension") << 1 << "w.txt" << QByteArray("bmp");
        QTest::newRow("BMP entry, .png") << 1 << "w.png" << QByteArray("png");
        // The extension is matched without regard to case, and the file keeps its capitals.
        QTest::newRow("BMP entry, .PNG") << 1 << "W.PNG" << QByteArray("png");
        QTest::newRow("BMP entry, .jpg") << 1 << "w.jpg" << QByteArray("jpeg");
        QTest::newRow("BMP entry, .jpeg") << 1 << "w.jpeg" << QByteArray("jpeg");
        QTest::newRow("BMP entry, .webp") << 1 << "w.webp" << QByteArray("webp");
        QTest::newRow("PNG entry, no extension") << 2 << "wallpaper" << QByteArray("png");
        QTest::newRow("PNG entry, unknown extension") << 2 << "w.txt" << QByteArray("png");
        QTest::newRow("PNG entry, .bmp") << 2 << "w.bmp" << QByteArray("bmp");
        QTest::newRow("PNG entry, .jpg") << 2 << "w.jpg" << QByteArray("jpeg");
        QTest::newRow("JPEG entry, no extension") << 3 << "wallpaper" << QByteArray("jpeg");
        QTest::newRow("JPEG entry, .png") << 3 << "w.png" << QByteArray("png");
        QTest::newRow("WebP entry, no extension") << 4 << "wallpaper" << QByteArray("webp");
        // The dot that starts a hidden name does not begin an extension, so "wallpaper" is not
        // looked up as a format and entry 4 decides. Such a file is listed only when QDir::Hidden
        // is asked for.
        QTest::newRow("WebP entry, hidden name") << 4 << ".wallpaper" << QByteArray("webp");
        QTest::newRow("WebP entry, .BMP") << 4 << "w.BMP" << QByteArray("bmp");
    }
    // Saves a 300 x 200 picture on a 640 x 480 surface, then checks the name on disk, the format
    // of the bytes and, where the format loses nothing, the pixels.
    void saveWritesTheFormatItsNameAsks() {
        QFETCH(int, entry);
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        dialog_.saveEntries << entry;
        const QImage picture = patternPicture(300, 200);
        load(savePicture("p.bmp", picture));
        click("Command2");
        control<QSlider>("Slider1")->setValue(1);  // 640 x 480
        const QString target = folder_->path(name);
        save(target);
        QCOMPARE(status(), QStringLiteral("保存終了"));
        QVERIFY(dialog_.errors.isEmpty());
        QCOMPARE(dialog_.entriesShown, QList<int>{1});  // the dialog opens on the BMP entry
        // Under exactly the name typed, in the format it asks for.
        QCOMPARE(QDir(folder_->root()).entryList({name}, QDir::Files | QDir::Hidden),
                 QStringList{name});
        QImageReader reader(target);
        // Makes the reader go by the file's bytes; the extension would be no evidence here, as
        // w.txt holds a BMP.
        reader.setDecideFormatFromContent(true);
        QCOMPARE(reader.format(), format);
        const QImage saved = reader.read();
        QCOMPARE(saved.size(), QSize(640, 480));
        // JPEG and WebP can change pixel values, so for them the size alone is checked. The
        // picture's corner at 362, 284 puts its far edge at 662, 484, so 22 columns and 4 rows
        // fall outside the 640 x 480 result.
        if (format == "bmp" || format == "png")
            QCOMPARE_PICTURES(saved.convertToFormat(QImage::Format_RGB32),
                              placedOnBlack(picture, 640, 480, 362, 284));
    }

    // Qt's dialog opens on the entry asked for and tells the one the user chose.
    void realSaveDialogTellsTheChosenEntry() {
        QtCommonDialog real(form_);
        real.Filter = text::kSaveFilter;
        real.InitDir = folder_->root();
        real.FilterIndex = 1;
        QString shownFirst;
        // ShowSave() blocks in the dialog's own event loop, so the steps are scheduled first and
        // run inside that loop once the dialog is up.
        QTimer::singleShot(0, form_, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // These are the object names Qt gives the widgets of its own dialog; a native dialog
            // would have no such children to find.
            auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(types && name);
            shownFirst = types->currentText();
            // The combo box counts from 0 and FilterIndex from 1, so index 1 here comes back as 2
            // below.
            types->setCurrentIndex(1);  // as the user picks it from the list
            // setCurrentIndex() does not emit activated(), which Qt sends only for a user's
            // choice, so the signal is sent by hand for the dialog to take up the new filter.
            emit types->activated(1);
            name->setText("wall");
            QTest::keyClick(name, Qt::Key_Return);
        });
        real.ShowSave();
        QCOMPARE(shownFirst, QStringLiteral("画像ファイル"));
        // The name comes back as typed: choosing the PNG entry adds no ".png", and the format is
        // told by FilterIndex alone.
        QCOMPARE(real.FileName, folder_->path("wall"));
        QCOMPARE(real.FilterIndex, 2);
        QCOMPARE(writtenFormatNamed(firstExtensionOfEntry(real.Filter, real.FilterIndex)),
                 std::optional<QByteArray>("png"));
        // Past either end of the filter there is no entry.
        QCOMPARE(firstExtensionOfEntry(real.Filter, 0), QString());
        // The filter has four entries, so 5 is the first index past its end, as 0 is the one
        // before its start.
        QCOMPARE(firstExtensionOfEntry(real.Filter, 5), QString());
        QCOMPARE(firstExtensionOfEntry(real.Filter, 3), QStringLiteral("jpg"));
    }

    // ---- where the dialogs start ----

    void dialogsStartWhereThePictureIs() {
        // The folder bears a name of its own, so finding it shows that the path was read from
        // user-dirs.dirs.
        const QString pictures = home_.path("Bilder");
        QVERIFY(QDir().mkpath(pictures));
        writeBytes(configHome() + "/user-dirs.dirs",
                   "XDG_PICTURES_DIR=\"" + pictures.toLocal8Bit() + "\"\n");
        QVERIFY(QDir(folder_->root()).mkdir("photos"));
        QVERIFY(QDir(folder_->root()).mkdir("out"));
        const QString photo = savePicture("photos/p.bmp", patternPicture(20, 10));

        // A cancelled open leaves no picture and no folder behind, so the load after it starts in
        // the pictures folder again.
        dialog_.openAnswers << "";  // cancelled
        click("Command3");
        load(photo);
        click("Command4");  // cancelled
        save(folder_->path("out/w.bmp"));
        click("Command4");
        // Opening follows the loaded picture and not the last save: this last dialog starts in
        // "photos" although the save went to "out".
        click("Command3");
        QCOMPARE(dialog_.initialFolders,
                 (QStringList{pictures,  // before any load: the user's pictures
                              pictures, folder_->path("photos"),
                              folder_->path("photos"),  // the save: where the picture is
                              folder_->path("out"),     // then where this run saved
                              folder_->path("photos")}));
        // The configuration folder is shared by all tests, so the entry is taken away again.
        QFile::remove(configHome() + "/user-dirs.dirs");
    }

    // The configured folder "gone" is never created, and a pictures folder that does not exist
    // gives way to the home folder.
    void picturesFolderFallsBackToHome() {
        writeBytes(configHome() + "/user-dirs.dirs",
                   "XDG_PICTURES_DIR=\"" + home_.path("gone").toLocal8Bit() + "\"\n");
        QCOMPARE(picturesFolder(), QDir::homePath());
        QFile::remove(configHome() + "/user-dirs.dirs");
    }

    // ---- Qt's file dialog ----

    void dialogSizeFollowsTheScreen_data() {
        // Each row fits one rule: half the available size, at least 900 x 600, but at most nine
        // tenths of the screen. For 1280 x 800 the half, 640 x 400, is raised to 900 x 600.
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920 x 1200") << QSize(1920, 1200) << QSize(960, 600);
        QTest::newRow("1280 x 800") << QSize(1280, 800) << QSize(900, 600);
        QTest::newRow("3840 x 2160") << QSize(3840, 2160) << QSize(1920, 1080);
        // The minimum of 900 x 600 does not fit, so the nine tenths win: 720 x 540.
        QTest::newRow("smaller than the minimum") << QSize(800, 600) << QSize(720, 540);
        // Width and height are settled apart: 480 is raised to 900 and cut to 864, while half of
        // 1600 stands at 800.
        QTest::newRow("narrow") << QSize(960, 1600) << QSize(864, 800);
    }
    void dialogSizeFollowsTheScreen() {
        QFETCH(QSize, available);
        QFETCH(QSize, size);
        QCOMPARE(fileDialogSize(available), size);
    }

    void realDialogHasItsSizeFolderAndColumns_data() {
        QTest::addColumn<bool>("saving");
        QTest::newRow("open") << false;
        QTest::newRow("save") << true;
    }
    // Runs Qt's dialog over two files and checks its size, folder, cursor and column widths while
    // it is open.
    void realDialogHasItsSizeFolderAndColumns() {
        QFETCH(bool, saving);
        // Names and sizes whose columns a narrow dialog cut.
        writeBytes(folder_->path("a picture with a rather long name of its own.jpg"),
                   QByteArray(200 * 1024, 'x'));
        // The integer division gives 123456 bytes.
        writeBytes(folder_->path("b.bmp"), QByteArray(123456789 / 1000, 'y'));
        QtCommonDialog real(form_);
        real.Filter = saving ? text::kSaveFilter : text::kOpenFilter;
        real.InitDir = folder_->root();
        // Sets the state a running command leaves, in which the dialog must show an arrow instead.
        // The matching restore follows once the dialog has closed.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);  // as a command's busy cursor
        // Starts as the wrong answer, so the comparison at the end also fails if the inspection
        // never ran.
        Qt::CursorShape cursorInDialog = Qt::WaitCursor;
        inspectModal<QFileDialog>(
            [&] { saving ? real.ShowSave() : real.ShowOpen(); },
            [&](QFileDialog* dialog) {
                cursorInDialog = QGuiApplication::overrideCursor()->shape();
                QCOMPARE(dialog->size(), QSize(960, 600));
                QCOMPARE(dialog->directory().absolutePath(), folder_->root());
                auto* details = dialog->findChild<QTreeView*>();
                QVERIFY(details && details->isVisible());
                QAbstractItemModel* model = details->model();
                const QModelIndex root = details->rootIndex();
                // The save's first entry shows the BMP only.
                const int rows = saving ? 1 : 2;
                // The dialog's model reads the folder in the background, so the rows may arrive
                // after the dialog is shown and are waited for.
                QTRY_COMPARE(model->rowCount(root), rows);
                for (int row = 0; row < rows; ++row)
                    for (int column = 0; column < model->columnCount(root); ++column) {
                        const QString shown = model->index(row, column, root).data().toString();
                        const int needed = details->fontMetrics().horizontalAdvance(shown);
                        // The column must be strictly wider than its text, as the view also needs
                        // room for margins; a narrower one would cut the text short.
                        QVERIFY2(needed < details->header()->sectionSize(column),
                                 qPrintable(shown));
                    }
            });
        QGuiApplication::restoreOverrideCursor();
        QCOMPARE(cursorInDialog, Qt::ArrowCursor);
        // Nothing of the dialog is kept for the next run.
        QCOMPARE(QDir(configHome()).entryList({"QtProject*"}, QDir::AllEntries), QStringList());
    }

    // ---- the wallpaper on the desktop ----

    void setWallpaperWritesWhatTheSaveWould_data() {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("name");  // a pattern of the file's name
        QTest::newRow("X11 root window") << ""
                                         << "^wallpaper\\.png$";
        // Plasma shows a picture it has read once again for the same path: a new name.
        QTest::newRow("Plasma") << "KDE"
                                << "^wallpaper-\\d{17}\\.png$";
    }
    // Replaces the last step, handing the file to the desktop, with a recorder, so the real
    // desktop is left alone while the rest of the command runs as usual.
    void setWallpaperWritesWhatTheSaveWould() {
        QFETCH(QString, desktop);
        QFETCH(QString, name);
        qputenv("XDG_CURRENT_DESKTOP", desktop.toLocal8Bit());
        const QImage picture = patternPicture(300, 200);
        load(savePicture("p.bmp", picture));
        click("Command2");
        control<QSlider>("Slider1")->setValue(1);  // 640 x 480
        QStringList setFiles;
        Qt::CursorShape cursorWhileSetting = Qt::ArrowCursor;
        form_->setDesktopSetter([&](const QString& file) {
            setFiles << file;
            // Read inside the callback, because the busy cursor is there only while the command
            // runs.
            cursorWhileSetting = QGuiApplication::overrideCursor()->shape();
            return Result<QString>::success("a test's desktop");
        });
        chooseSetWallpaper();
        // Unset only after the command has ended, since the command reads the variable to choose
        // the file's name.
        qunsetenv("XDG_CURRENT_DESKTOP");
        // Comes before setFiles[0] is used: a failed comparison leaves the test, so an empty list
        // is not indexed.
        QCOMPARE(setFiles.size(), 1);
        const QFileInfo file(setFiles[0]);
        QCOMPARE(file.path(), dataHome() + "/ordelux");
        QVERIFY2(QRegularExpression(name).match(file.fileName()).hasMatch(),
                 qPrintable(file.fileName()));
        QCOMPARE(cursorWhileSetting, Qt::WaitCursor);
        QVERIFY(dialog_.errors.isEmpty());
        QCOMPARE(status(), QStringLiteral("壁紙に設定しました"));
        QImage written;
        // Naming the format keeps Qt from guessing another one: the file has to load as a PNG.
        QVERIFY(written.load(setFiles[0], "png"));
        QCOMPARE_PICTURES(written.convertToFormat(QImage::Format_RGB32),
                          placedOnBlack(picture, 640, 480, 362, 284));
        QCOMPARE(form_->workState().pos_x, 362);  // nothing of the work state changes
        QCOMPARE(form_->workState().img_w, 300);
    }

    // The wallpaper's folder is trusted only as the user's own, as --apply trusts it: one that
    // others may write to is refused, and nothing is set.
    void setWallpaperRefusesAFolderOthersMayWrite() {
        load(savePicture("p.bmp", patternPicture(30, 20)));
        const QString folder = dataHome() + "/ordelux";
        // Earlier tests may have left a wallpaper here, and the check for an empty folder at the
        // end would then find it.
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        // Adds the one permission to those the folder has, so that bit alone separates it from a
        // folder the command accepts.
        QVERIFY(QFile::setPermissions(folder, QFile::permissions(folder) | QFile::WriteOther));
        int calls = 0;
        form_->setDesktopSetter([&](const QString&) {
            ++calls;
            return Result<QString>::success("a test's desktop");
        });
        chooseSetWallpaper();
        QCOMPARE(calls, 0);
        QCOMPARE(dialog_.errors.size(), 1);
        QVERIFY2(dialog_.errors[0].contains(QStringLiteral("壁紙のファイルを書けませんでした。")),
                 qPrintable(dialog_.errors[0]));
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
        // Removed so that later tests do not meet the folder with its open permission.
        QDir(folder).removeRecursively();
    }

    // The desktops wing's refusal reaches the window as its code, worded in the window's
    // Japanese as every window text is.
    void desktopRefusalIsInJapanese() {
        const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
        const QByteArray display = qgetenv("DISPLAY");
        const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
        const QByteArray sway = qgetenv("SWAYSOCK");
        const QByteArray hyprland = qgetenv("HYPRLAND_INSTANCE_SIGNATURE");
        // A failed check returns from the test early; the guard puts the variables back on that
        // way out too.
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_CURRENT_DESKTOP", desktop);
            qputenv("DISPLAY", display);
            qputenv("WAYLAND_DISPLAY", wayland);
            qputenv("SWAYSOCK", sway);
            qputenv("HYPRLAND_INSTANCE_SIGNATURE", hyprland);
        });
        // DISPLAY has to go as well: with no known desktop named, a set DISPLAY would still offer
        // the X11 root window.
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK",
                                 "HYPRLAND_INSTANCE_SIGNATURE"})
            qunsetenv(name);
        // Calls the desktop code directly, without the window. The picture none.png is never
        // written, and the refusal expected is for the missing desktop, not the missing file.
        const Result<QString> set = putOnThisDesktop(folder_->path("none.png"));
        QVERIFY(!set.ok());
        QVERIFY(set.error.is(DesktopError::NoDesktop));
        QCOMPARE(text::failureText(set.error),
                 QStringLiteral("壁紙を設定するデスクトップがありません。XDG_CURRENT_DESKTOP "
                                "に知っているデスクトップがなく、DISPLAY も設定されていません"));
    }
    // The expected text is the message's title, a bar and the beginning of its body; %1 becomes
    // the data folder.
    void setWallpaperNamesWhatFailed_data() {
        QTest::addColumn<bool>("folderBlocked");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the desktop refuses")
            << false
            << QStringLiteral(
                   "壁紙に設定|このデスクトップに壁紙を設定できませんでした。\n%1/"
                   "ordelux/wallpaper.png\n\ngsettings がインストールされていません");
        // Ends at the folder, so the row does not depend on what the message says after it.
        QTest::newRow("the file cannot be written")
            << true << QStringLiteral("壁紙に設定|壁紙のファイルを書けませんでした。\n%1/ordelux/");
    }
    // Makes the command fail either before the desktop is asked or in the asking, and checks that
    // the message names the right step and the status text stays as it was.
    void setWallpaperNamesWhatFailed() {
        QFETCH(bool, folderBlocked);
        QFETCH(QString, expected);
        load(savePicture("p.bmp", patternPicture(30, 20)));
        const QString statusBefore = status();
        if (folderBlocked) {
            // The folder from an earlier row or test has to go first, as a plain file cannot take
            // its place while it is there.
            QDir(dataHome()).removeRecursively();
            QVERIFY(QDir().mkpath(dataHome()));
            writeBytes(dataHome() + "/ordelux", "a file where the folder would be");
        }
        int calls = 0;
        form_->setDesktopSetter([&](const QString&) {
            ++calls;
            return Result<QString>::failure(
                programFailure(DesktopError::NotInstalled, QStringLiteral("gsettings")));
        });
        // Starts true so that the check fails if no message is shown. The busy cursor must be gone
        // by then, or the user would face the message with a wait cursor.
        bool busyAtMessage = true;
        dialog_.onShowError = [&] { busyAtMessage = QGuiApplication::overrideCursor() != nullptr; };
        chooseSetWallpaper();
        QCOMPARE(dialog_.errors.size(), 1);
        QVERIFY2(dialog_.errors[0].startsWith(expected.arg(dataHome())),
                 qPrintable(dialog_.errors[0]));
        // With the folder blocked there is no file to hand over, so the desktop must not be asked
        // at all.
        QCOMPARE(calls, folderBlocked ? 0 : 1);
        QVERIFY(!busyAtMessage);
        QCOMPARE(status(), statusBefore);
        // Left in place, this file would keep any later test from creating the wallpaper's folder.
        if (folderBlocked) QFile::remove(dataHome() + "/ordelux");
    }
};

// Builds the QApplication before the test object, so widgets can be used from the first test on.
// The .moc include below is needed because a class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestWindowFiles)
#include "tst_window_files.moc"
