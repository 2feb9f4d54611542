// The window's ways besides its buttons, offscreen: a picture named at start or dropped on the
// window, and the context menu of its surface.
#include <QContextMenuEvent>
#include <QImageWriter>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <functional>

#include "picture_ops/compose.h"
#include "test_support.h"
#include "wallpaper/make_wallpaper.h"
#include "window/form1.h"
#include "window/surface_menu.h"
#include "window_fixture.h"

using namespace ordelux;

namespace {
// The screen the test's platform is given (tests/data/screen-1920x1200.json), in its pixels.
const QSize kScreenPixels(1920, 1200);
}  // namespace

class TestWindowMenu : public WindowFixture {
    Q_OBJECT

    QStringList enabledCommands() {
        QStringList enabled;
        for (const QString& name : kAllCommands + QStringList{"Slider1"})
            if (control(name)->isEnabled()) enabled << name;
        return enabled;
    }
    SurfaceMenu* menu() { return control<SurfaceMenu>("SurfaceMenu"); }
    // A right click (or the menu key) on the surface, below the controls.
    void askForMenu(QContextMenuEvent::Reason reason = QContextMenuEvent::Mouse) {
        const QPoint at(300, 400);
        QContextMenuEvent event(reason, at, form_->mapToGlobal(at));
        QApplication::sendEvent(form_, &event);
    }
    // Opens the menu and chooses an entry, as the user would.
    // `during` runs in the first event pump after the click: inside the command.
    void choose(QAction* SurfaceMenu::*entry, std::function<void()> during = {}) {
        askForMenu();
        QVERIFY(menu()->isVisible());
        QAction* action = menu()->*entry;
        QVERIFY2(action->isEnabled(), qPrintable(action->text()));
        if (during) QTimer::singleShot(0, form_, during);
        QTest::mouseClick(menu(), Qt::LeftButton, {}, menu()->actionGeometry(action).center());
        QTRY_VERIFY(!menu()->isVisible());
        waitForCommandEnd();
    }
    // A drop of this data at a point of the surface; whether the window took it.
    bool drop(const QMimeData& data) {
        const QPointF at(300, 400);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(form_, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(form_, &dropped);
        QCoreApplication::processEvents();  // the load follows the drop
        return enter.isAccepted() && dropped.isAccepted();
    }
    static QMimeData* filesData(const QList<QUrl>& urls) {
        auto* data = new QMimeData;
        data->setUrls(urls);
        return data;
    }

  private slots:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    // The load's steps after the dialog: caption, status line, commands, preview.
    void openedPictureLoadsAsTheDialogWould() {
        const QImage picture = patternPicture(30, 20);
        const QString path = savePicture("photo.bmp", picture);
        QVERIFY(openAndWait(path));
        QVERIFY(dialog_.filtersShown.isEmpty());  // no dialog
        QCOMPARE(form_->windowTitle(), path);
        QCOMPARE(form_->module().file_name, path);
        QCOMPARE(form_->workState().img_w, 30);
        QCOMPARE(form_->workState().img_h, 20);
        QCOMPARE(status(), QStringLiteral("サイズ： 30× 20  ADJUST X: 0  Y: 0"));
        QCOMPARE(enabledCommands().size(), kAllCommands.size() + 1);
        QCOMPARE_PICTURES(form_->previewImage().copy(0, 0, 30, 20), picture);
    }

    // A path that cannot be used gets the load's message, and nothing changes.
    void unusablePathIsReported_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("missing") << "none.jpg" << QByteArray();
        QTest::newRow("not a picture") << "text.jpg" << QByteArray("hello\n");
        QTest::newRow("a folder") << "folder" << QByteArray();
    }
    void unusablePathIsReported() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = folder_->path(name);
        if (!bytes.isEmpty()) writeBytes(path, bytes);
        if (name == "folder") QVERIFY(QDir(folder_->root()).mkdir(name));
        QVERIFY(openAndWait(path));  // begun, and reported once it has failed
        QCOMPARE(dialog_.errors.size(), 1);
        QVERIFY2(dialog_.errors[0].startsWith(
                     QStringLiteral("読み込み|次のファイルを読み込めませんでした。\n") + path),
                 qPrintable(dialog_.errors[0]));
        QCOMPARE(form_->windowTitle(), QStringLiteral("ORDELUX"));
        QCOMPARE(enabledCommands(), (QStringList{"Command3", "Command7", "Slider1"}));
        QVERIFY(status().isEmpty());
    }

    // ---- the context menu ----

    void menuEntriesFollowTheLoad_data() {
        QTest::addColumn<int>("reason");
        QTest::newRow("right click") << int(QContextMenuEvent::Mouse);
        QTest::newRow("menu key") << int(QContextMenuEvent::Keyboard);
    }
    void menuEntriesFollowTheLoad() {
        QFETCH(int, reason);
        askForMenu(QContextMenuEvent::Reason(reason));
        QVERIFY(menu()->isVisible());
        QList<QAction*> entries = menu()->actions();
        entries.removeIf([](QAction* entry) { return entry->isSeparator(); });
        QCOMPARE(entries.size(), 9);
        QCOMPARE(entries[0]->text(), QStringLiteral("この画面のサイズ（１９２０×１２００）"));
        QCOMPARE(entries[1]->text(), QStringLiteral("全体を画面に合わせる"));
        QCOMPARE(entries[2]->text(), QStringLiteral("画面を埋める"));
        QCOMPARE(entries[3]->text(), QStringLiteral("読み込んだ画像に戻す"));
        QCOMPARE(entries[4]->text(), QStringLiteral("元に戻す"));
        QCOMPARE(entries[5]->text(), QStringLiteral("やり直し"));
        QCOMPARE(entries[6]->text(), QStringLiteral("読み込み"));
        QCOMPARE(entries[7]->text(), QStringLiteral("保存"));
        QCOMPARE(entries[8]->text(), QStringLiteral("壁紙に設定"));
        // The keys that do the same, shown beside the entries.
        QCOMPARE(entries[4]->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+Z")});
        QCOMPARE(entries[5]->shortcuts(),
                 (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
        QCOMPARE(entries[6]->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+O")});
        QCOMPARE(entries[7]->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+S")});
        // Before a load only the target and the load can be chosen, as with the slider.
        QStringList enabledEntries;
        for (QAction* entry : entries)
            if (entry->isEnabled()) enabledEntries << entry->objectName();
        QCOMPARE(enabledEntries, (QStringList{"ScreenSizeEntry", "LoadEntry"}));
        QTest::keyClick(menu(), Qt::Key_Escape);
        QTRY_VERIFY(!menu()->isVisible());
        QCOMPARE(form_->workState().scr_w, 1024);
        QCOMPARE(enabledCommands(), (QStringList{"Command3", "Command7", "Slider1"}));

        // After a load all but the steps, of which there are none yet.
        QVERIFY(openAndWait(savePicture("p.bmp", patternPicture(10, 10))));
        askForMenu(QContextMenuEvent::Reason(reason));
        QVERIFY(menu()->isVisible());
        for (QAction* entry : entries)
            QVERIFY2(entry->isEnabled() != (entry == menu()->undo || entry == menu()->redo),
                     qPrintable(entry->text()));
        menu()->close();
    }

    // The screen's own size, in device pixels whatever its scale, like a preset: no redraw.
    void screenSizeIsInDevicePixels() {
        QVERIFY(openAndWait(savePicture("p.bmp", solidPicture(10, 10, Qt::white))));
        const QImage before = form_->previewImage();
        const QString statusBefore = status();
        choose(&SurfaceMenu::screenSize);
        QCOMPARE(form_->workState().scr_w, kScreenPixels.width());
        QCOMPARE(form_->workState().scr_h, kScreenPixels.height());
        QCOMPARE(control<QLabel>("Label2")->text(), QStringLiteral("１９２０×１２００"));
        QCOMPARE_PICTURES(form_->previewImage(), before);
        QCOMPARE(status(), statusBefore);
        QCOMPARE(control<QSlider>("Slider1")->value(), 5);
        QCOMPARE(enabledCommands().size(), kAllCommands.size() + 1);
        // The slider sets a preset again.
        control<QSlider>("Slider1")->setValue(2);
        QCOMPARE(form_->workState().scr_w, 800);
        QCOMPARE(control<QLabel>("Label2")->text(), QStringLiteral("８００×６００"));
    }

    void fitAndFillAreTheCommandLines_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<QRect>("placed");  // offset and size, worked out by hand
        // 1024 x 768: 300 x 100 scales by 1024/300 to fit (341.3 high), by 7.68 to fill.
        QTest::newRow("wide, fit") << QSize(300, 100) << false << QRect(0, 213, 1024, 341);
        QTest::newRow("wide, fill") << QSize(300, 100) << true << QRect(-640, 0, 2304, 768);
        QTest::newRow("tall, fit") << QSize(100, 300) << false << QRect(384, 0, 256, 768);
        QTest::newRow("tall, fill") << QSize(100, 300) << true << QRect(0, -1152, 1024, 3072);
        QTest::newRow("odd free space") << QSize(1025, 700) << false << QRect(0, 34, 1024, 699);
    }
    void fitAndFillAreTheCommandLines() {
        QFETCH(QSize, picture);
        QFETCH(bool, fill);
        QFETCH(QRect, placed);
        const QImage original = patternPicture(picture.width(), picture.height());
        const QString path = savePicture("p.bmp", original);
        QVERIFY(openAndWait(path));
        form_->workState().pos_x = 77;  // replaced by the centring
        QStringList enabledDuring;
        QString statusDuring;
        // The first pump is the lock's, the next one follows the status text.
        choose(fill ? &SurfaceMenu::fill : &SurfaceMenu::fit, [&] {
            enabledDuring = enabledCommands();
            QTimer::singleShot(0, form_, [&] { statusDuring = status(); });
        });
        QCOMPARE(enabledDuring, QStringList{});
        QCOMPARE(statusDuring, QStringLiteral("調整中......"));
        QCOMPARE(enabledCommands().size(), kAllCommands.size() + 1);
        const WorkState& state = form_->workState();
        QCOMPARE(QRect(state.pos_x, state.pos_y, state.img_w, state.img_h), placed);
        QCOMPARE(state.img.size(), placed.size());
        QCOMPARE(status(), QStringLiteral("サイズ： %1× %2  ADJUST X:%3  Y:%4")
                               .arg(placed.width())
                               .arg(placed.height())
                               .arg(placed.x() < 0 ? QString::number(placed.x())
                                                   : " " + QString::number(placed.x()))
                               .arg(placed.y() < 0 ? QString::number(placed.y())
                                                   : " " + QString::number(placed.y())));

        // The command line's wallpaper of the same picture and frame (--fit or --fill and
        // --size 1024x768: centred), pixel for pixel.
        WallpaperRecipe recipe;
        recipe.scr_w = 1024;
        recipe.scr_h = 768;
        recipe.scaling = fill ? Scaling::Fill : Scaling::Fit;
        recipe.placement = Placement::Centre;
        const QImage fromCli = makeWallpaper(original, recipe, allCores()).value.picture;
        QCOMPARE_PICTURES(composeWallpaper(state.img, 1024, 768, state.pos_x, state.pos_y),
                          fromCli);
        // The preview shows the frame's part of it.
        QCOMPARE_PICTURES(form_->previewImage().copy(0, 0, 1024, 768),
                          fromCli.copy(0, 0, 1024, 768));
    }

    // A thin picture would fill 1024 x 768 as 1024 x 2,048,000 dots: refused, nothing changed.
    void fillTooLargeIsRefused() {
        QVERIFY(openAndWait(savePicture("thin.bmp", solidPicture(1, 2000, Qt::red))));
        const QString before = status();
        choose(&SurfaceMenu::fill);
        QCOMPARE(dialog_.errors.size(), 1);
        QVERIFY2(dialog_.errors[0].startsWith(QStringLiteral("画面を埋める|")),
                 qPrintable(dialog_.errors[0]));
        QVERIFY2(dialog_.errors[0].contains("1024×2048000"), qPrintable(dialog_.errors[0]));
        QCOMPARE(form_->workState().img_w, 1);
        QCOMPARE(form_->workState().img_h, 2000);
        QCOMPARE(status(), before);
        QCOMPARE(enabledCommands().size(), kAllCommands.size() + 1);
        choose(&SurfaceMenu::fit);  // fitting it is fine
        QCOMPARE(form_->workState().img_h, 768);
    }

    // The memory for the scaled copy is not there: said so, and nothing changes, not even the
    // offset that the centring would have set.
    void fillWithoutMemoryChangesNothing() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer reserves more address space than the limit leaves");
#else
        rlimit given{};
        getrlimit(RLIMIT_AS, &given);
        if (given.rlim_cur != RLIM_INFINITY && given.rlim_cur < (rlim_t(2) << 30))
            QSKIP("the address space is limited already: the fill that follows needs 1 GB");
        const QImage original = patternPicture(100, 6000);
        QVERIFY(openAndWait(savePicture("tall.bmp", original)));
        choose(&SurfaceMenu::screenSize);  // 1920 x 1200: the fill is 1920 x 115200, 885 MB
        form_->workState().pos_x = 3;
        form_->workState().pos_y = -4;
        dialog_.errors.clear();
        const QString before = status();
        {
            const AddressSpaceHeadroom limit(300);  // for this choice only
            choose(&SurfaceMenu::fill);
        }
        QCOMPARE(dialog_.errors.size(), 1);
        QVERIFY2(dialog_.errors[0].startsWith(QStringLiteral("画面を埋める|")),
                 qPrintable(dialog_.errors[0]));
        QVERIFY2(dialog_.errors[0].contains(QStringLiteral("メモリ")) &&
                     dialog_.errors[0].contains("1920×115200"),
                 qPrintable(dialog_.errors[0]));
        const WorkState& state = form_->workState();
        QCOMPARE(QRect(state.pos_x, state.pos_y, state.img_w, state.img_h),
                 QRect(3, -4, 100, 6000));
        QCOMPARE_PICTURES(state.img, original);
        QCOMPARE(status(), before);
        QCOMPARE(enabledCommands().size(), kAllCommands.size() + 1);
        // With the memory back, the same choice fills.
        choose(&SurfaceMenu::fill);
        QCOMPARE(form_->workState().img_h, 115200);
#endif
    }

    // The stretch's copy is at most a screen, so only a nearly full address space refuses it;
    // then the picture, its place and the status line stay, and a message says why.
    void stretchWithoutMemoryChangesNothing() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer reserves more address space than the limit leaves");
#else
        const QImage original = patternPicture(100, 6000);
        QVERIFY(openAndWait(savePicture("tall.bmp", original)));
        choose(&SurfaceMenu::screenSize);  // 1920 x 1200: the stretched copy is 9 MB
        const QSize target(form_->workState().scr_w, form_->workState().scr_h);
        const QString targetText = QStringLiteral("%1×%2").arg(target.width()).arg(target.height());
        form_->workState().pos_x = 3;
        form_->workState().pos_y = -4;
        dialog_.errors.clear();
        const QString before = status();
        {
            const AddressSpaceHeadroom limit(2);
            click("Command8");
        }
        QCOMPARE(dialog_.errors.size(), 1);
        QVERIFY2(dialog_.errors[0].startsWith(QStringLiteral("画面サイズに調整|")) &&
                     dialog_.errors[0].contains(targetText),
                 qPrintable(dialog_.errors[0]));
        const WorkState& state = form_->workState();
        QCOMPARE(QRect(state.pos_x, state.pos_y, state.img_w, state.img_h),
                 QRect(3, -4, 100, 6000));
        QCOMPARE_PICTURES(state.img, original);
        QCOMPARE(status(), before);
        QCOMPARE(enabledCommands().size(), kAllCommands.size() + 1);
        // With the memory back, the same click stretches.
        click("Command8");
        QCOMPARE(QSize(form_->workState().img_w, form_->workState().img_h), target);
#endif
    }

    void revertKeepsTheOffset() {
        const QImage original = patternPicture(30, 20);
        QVERIFY(openAndWait(savePicture("p.bmp", original)));
        click("Command8");  // stretched to 1024 x 768
        choose(&SurfaceMenu::fill);
        form_->workState().pos_x = -5;
        form_->workState().pos_y = 7;
        choose(&SurfaceMenu::revert);
        const WorkState& state = form_->workState();
        QCOMPARE(state.img_w, 30);
        QCOMPARE(state.img_h, 20);
        QCOMPARE(state.pos_x, -5);
        QCOMPARE(state.pos_y, 7);
        QCOMPARE_PICTURES(state.img, original);
        QCOMPARE(status(), QStringLiteral("サイズ： 30× 20  ADJUST X:-5  Y: 7"));
        QCOMPARE_PICTURES(form_->previewImage().copy(0, 7, 25, 20), original.copy(5, 0, 25, 20));
        QCOMPARE(QColor(form_->previewImage().pixel(40, 40)), QColor(Qt::black));  // the frame
        // A new load is what the revert goes back to from then on.
        const QImage second = solidPicture(6, 4, Qt::green);
        QVERIFY(openAndWait(savePicture("q.bmp", second)));
        click("Command8");
        choose(&SurfaceMenu::revert);
        QCOMPARE_PICTURES(form_->workState().img, second);
    }

    // Not while a locked command runs, not in the adjustment mode.
    void menuRefusedWhileLoadCannotBeClicked() {
        QVERIFY(openAndWait(savePicture("tall.bmp", solidPicture(8, 4000, Qt::gray))));
        bool shownDuringCut = true;
        QTimer::singleShot(0, form_, [&] {
            askForMenu();
            shownDuringCut = menu()->isVisible();
        });
        click("Command9");
        QVERIFY(!shownDuringCut);

        bool shownDuringAdjustment = true;
        QTimer::singleShot(50, form_, [&] {
            askForMenu(QContextMenuEvent::Keyboard);
            shownDuringAdjustment = menu()->isVisible();
            QTest::keyClick(form_, Qt::Key_Escape);
        });
        click("Command5");
        QVERIFY(!shownDuringAdjustment);
        askForMenu();
        QVERIFY(menu()->isVisible());
        menu()->close();
    }

    // ---- pictures dropped on the window ----

    void dropLoadsThePicture() {
        const QImage picture = patternPicture(12, 9);
        const QString path = savePicture("dropped.bmp", picture);
        std::unique_ptr<QMimeData> data(filesData({QUrl::fromLocalFile(path)}));
        QVERIFY(drop(*data));
        QTRY_COMPARE(form_->windowTitle(), path);
        QCOMPARE(form_->module().file_name, path);
        QCOMPARE(status(), QStringLiteral("サイズ： 12× 9  ADJUST X: 0  Y: 0"));
        QCOMPARE(enabledCommands().size(), kAllCommands.size() + 1);
        QCOMPARE_PICTURES(form_->previewImage().copy(0, 0, 12, 9), picture);
        QVERIFY(dialog_.errors.isEmpty());
    }

    void dropOfSeveralTakesTheFirst() {
        const QString first = savePicture("first.bmp", solidPicture(5, 5, Qt::red));
        const QString second = savePicture("second.bmp", solidPicture(6, 6, Qt::blue));
        std::unique_ptr<QMimeData> data(
            filesData({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
        QVERIFY(drop(*data));
        QTRY_COMPARE(form_->windowTitle(), first);
        QCOMPARE(form_->workState().img_w, 5);
        QVERIFY(dialog_.errors.isEmpty());  // said in a tip, not in a box
        QCOMPARE(QToolTip::text(),
                 QStringLiteral("2 個のファイルのうち、最初のファイルだけを読み込みました。"));
    }

    // What is not a picture on this computer gets the load's message; nothing changes.
    void dropOfSomethingElseIsRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a picture") << "text"
                                       << "画像ファイルではないか";
        QTest::newRow("a folder") << "folder"
                                  << "フォルダーです";
        QTest::newRow("not a local file") << "web"
                                          << "このコンピューター上のファイルではありません。";
    }
    void dropOfSomethingElseIsRefused() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString good = savePicture("good.bmp", patternPicture(9, 9));
        QVERIFY(openAndWait(good));
        const QString statusBefore = status();
        QUrl url;
        if (kind == "text") {
            writeBytes(folder_->path("notes.jpg"), "hello\n");
            url = QUrl::fromLocalFile(folder_->path("notes.jpg"));
        } else if (kind == "folder") {
            url = QUrl::fromLocalFile(folder_->root());
        } else {
            url = QUrl("https://example.org/photo.jpg");
        }
        std::unique_ptr<QMimeData> data(filesData({url}));
        drop(*data);
        QTRY_COMPARE(dialog_.errors.size(), 1);
        QVERIFY2(dialog_.errors[0].startsWith(
                     QStringLiteral("読み込み|次のファイルを読み込めませんでした。\n")),
                 qPrintable(dialog_.errors[0]));
        QVERIFY2(dialog_.errors[0].contains(reason), qPrintable(dialog_.errors[0]));
        QCOMPARE(form_->windowTitle(), good);
        QCOMPARE(form_->workState().img_w, 9);
        QCOMPARE(status(), statusBefore);
    }

    void dropOfNoFilesIsNotTaken() {
        QMimeData text;
        text.setText("just words");
        QVERIFY(!drop(text));
        QCoreApplication::processEvents();
        QVERIFY(dialog_.errors.isEmpty());
        QCOMPARE(form_->windowTitle(), QStringLiteral("ORDELUX"));
    }

    void dropRefusedWhileLoadCannotBeClicked() {
        QVERIFY(openAndWait(savePicture("tall.bmp", solidPicture(8, 4000, Qt::gray))));
        const QString other = savePicture("other.bmp", solidPicture(3, 3, Qt::red));
        std::unique_ptr<QMimeData> data(filesData({QUrl::fromLocalFile(other)}));
        bool takenDuringCut = true;
        QTimer::singleShot(0, form_, [&] { takenDuringCut = drop(*data); });
        click("Command9");
        QVERIFY(!takenDuringCut);
        bool takenDuringAdjustment = true;
        QTimer::singleShot(50, form_, [&] {
            takenDuringAdjustment = drop(*data);
            QTest::keyClick(form_, Qt::Key_Escape);
        });
        click("Command5");
        QVERIFY(!takenDuringAdjustment);
        QCoreApplication::processEvents();
        QCOMPARE(form_->workState().img_w, 8);
        QCOMPARE(form_->windowTitle(), folder_->path("tall.bmp"));
        QVERIFY(dialog_.errors.isEmpty());
    }
};

QTEST_MAIN(TestWindowMenu)
#include "tst_window_menu.moc"
