// The window on the offscreen platform: real buttons clicked, dialogs answered by a script.
#include <sys/stat.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImageWriter>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <functional>
#include <semaphore>

#include "imageio/picture_loader.h"
#include "picture_ops/compose.h"
#include "test_support.h"
#include "window/form1.h"
#include "window/qt_japanese.h"
#include "window/texts.h"
#include "window_fixture.h"

using namespace ordelux;

namespace {

// Records the status line and the progress bar once in every event pump: each pump delivers
// the one event posted in the pump before, as Qt holds back events posted while it sends.
class PumpRecorder : public QObject {
  public:
    // The label and the bar belong to the window and are only read here, so the window has to
    // outlive the recording.
    PumpRecorder(QLabel* label, QProgressBar* bar) : label_(label), bar_(bar) {}
    QStringList seen;
    void start() {
        active_ = true;
        // This posts only the first event; from then on each delivery posts the next one. The
        // event must come from the heap, because the queue takes ownership and deletes it after
        // delivery.
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    // Stopping does not take back the event that is already queued. That one still arrives, finds
    // the flag cleared, and is dropped without a record or a successor.
    void stop() { active_ = false; }

  protected:
    void customEvent(QEvent*) override {
        if (!active_) return;
        // Text and value are joined as "text | value", the same form in which the expected list of
        // the auto cut test is built.
        seen << label_->text() + QStringLiteral(" | ") + QString::number(bar_->value());
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }

  private:
    QLabel* label_;
    QProgressBar* bar_;
    bool active_ = false;
};

}  // namespace

// QtTest calls init and cleanup around every test function and every data row, so each starts with
// a newly opened window at its start-up settings. The tests put their answers into dialog_, press
// a button, and read the outcome from the controls, the work state and what dialog_ recorded.
class TestWindow : public WindowFixture {
    Q_OBJECT

    int program_ends_ = 0;

    // The answer is queued before the click, because the dialog takes it while the command runs.
    // An empty path plays a cancelled dialog.
    void load(const QString& path) {
        dialog_.openAnswers << path;
        click("Command3");
    }
    // The names come out in the order of kAllCommands, followed by the slider and the two scroll
    // bars, so an expected list must keep that order. With everything enabled there are 11 + 3 =
    // 14 names.
    QStringList enabledCommands() {
        QStringList enabled;
        for (const QString& name : kAllCommands + QStringList{"Slider1", "HScroll1", "HScroll2"})
            if (control(name)->isEnabled()) enabled << name;
        return enabled;
    }

  private slots:
    // Runs once, before the first window is opened, so that the texts of Qt's own dialogs are
    // Japanese in every test that looks at them.
    void initTestCase() { QVERIFY(useQtInJapanese()); }
    void init() {
        // The count goes back to zero before the window exists, since the callback handed over
        // with it adds one for each request to end the program.
        program_ends_ = 0;
        openWindow([this] { ++program_ends_; });
    }
    void cleanup() { closeWindow(); }

    void startUp() {
        QCOMPARE(form_->windowTitle(), QStringLiteral("ORDELUX"));
        QCOMPARE(form_->frameGeometry().size(), QSize(640, 480));
        // Without a picture only loading, leaving and the three sliding controls can be used.
        // Tests of failed loads check for these same five names.
        QCOMPARE(enabledCommands(),
                 (QStringList{"Command3", "Command7", "Slider1", "HScroll1", "HScroll2"}));
        QCOMPARE(form_->workState().scr_w, 1024);
        QCOMPARE(form_->workState().scr_h, 768);
        QCOMPARE(control<QLabel>("Label2")->text(), QStringLiteral("１０２４×７６８"));
        QCOMPARE(control<QSlider>("Slider1")->value(), 5);
        // The tolerance is held in quarters of a percent: the value 40 gives the 10% shown in the
        // caption of Command9.
        QCOMPARE(control<QScrollBar>("HScroll1")->value(), 40);
        QCOMPARE(control<QPushButton>("Command9")->text(), QStringLiteral("自動カット( 10%)"));
        QCOMPARE(control<QPushButton>("Command5")->text(), QStringLiteral("位置調整"));
        QCOMPARE(control<QPushButton>("Command11")->text(), QStringLiteral("最大化"));
        QVERIFY(status().isEmpty());
        QCOMPARE_PICTURES(
            form_->previewImage(),
            solidPicture(form_->previewImage().width(), form_->previewImage().height(), Qt::black));
    }

    void controlPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("units");
        QTest::newRow("Command11") << "Command11" << QRect(0, 0, 1575, 375);
        QTest::newRow("Command7") << "Command7" << QRect(1680, 0, 1575, 375);
        QTest::newRow("Command3") << "Command3" << QRect(3360, 0, 1695, 375);
        QTest::newRow("Command4") << "Command4" << QRect(5160, 0, 1695, 375);
        QTest::newRow("Label2") << "Label2" << QRect(6960, 0, 1455, 255);
        QTest::newRow("Slider1") << "Slider1" << QRect(6960, 240, 1455, 255);
        QTest::newRow("Command1") << "Command1" << QRect(120, 1320, 1095, 375);
        QTest::newRow("Command2") << "Command2" << QRect(1320, 1320, 1095, 375);
        QTest::newRow("Command6") << "Command6" << QRect(2520, 1320, 1455, 375);
        QTest::newRow("Command5") << "Command5" << QRect(120, 1800, 2055, 375);
        QTest::newRow("HScroll2") << "HScroll2" << QRect(2280, 1800, 6255, 375);
        QTest::newRow("Command8") << "Command8" << QRect(120, 2640, 1695, 375);
        QTest::newRow("Command10") << "Command10" << QRect(1920, 2640, 1335, 375);
        QTest::newRow("Command9") << "Command9" << QRect(120, 3120, 2055, 375);
        QTest::newRow("HScroll1") << "HScroll1" << QRect(2280, 3120, 6255, 375);
    }
    void controlPlaces() {
        QFETCH(QString, name);
        QFETCH(QRect, units);
        // The places are listed in units of 15 to a pixel, and every number in the table divides
        // evenly. Command5 at 120, 1800 with 2055 by 375 units comes to 8, 120 with 137 by 25
        // pixels.
        const QRect pixels(units.x() / 15, units.y() / 15, units.width() / 15, units.height() / 15);
        QCOMPARE(control(name)->geometry(), pixels);
        // The caption fits its button at the chosen font.
        if (auto* button = qobject_cast<QPushButton*>(control(name)))
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) <= pixels.width() - 4,
                     qPrintable(button->text()));
    }

    void resizeKeepsTheMinimumAndTheWidths() {
        // A request below the minimum has to end at 640 by 480 counted with the frame. The check
        // waits, because the size may settle only after some events have been handled.
        form_->resize(300, 200);
        QTRY_COMPARE(form_->frameGeometry().size(), QSize(640, 480));
        form_->resize(900, 700);
        QTRY_COMPARE(form_->width(), 900);
        // 330 units (22 dots) narrower than the outer width, frame included.
        const int outer = form_->frameGeometry().width();
        // Both widths follow the outer width: with no frame, a window 900 wide leaves 900 - 22 =
        // 878 for the label and the bar.
        QCOMPARE(control("Label1")->width(), outer - 22);
        QCOMPARE(control("ProgressBar1")->width(), outer - 22);
        QCOMPARE(control("Label1")->x(), 8);
    }

    void windowStateToggle() {
        // Command11 is disabled until a picture is loaded, so the toggle cannot be tested on an
        // empty window.
        load(savePicture("p.bmp", patternPicture(20, 10)));
        click("Command11");
        // The state is a set of flags, so the maximised one is tested by itself. After the second
        // click the whole set is compared, as no flag may remain.
        QVERIFY(form_->windowState() & Qt::WindowMaximized);
        QCOMPARE(control<QPushButton>("Command11")->text(), QStringLiteral("標準"));
        click("Command11");
        QCOMPARE(form_->windowState(), Qt::WindowNoState);
        QCOMPARE(control<QPushButton>("Command11")->text(), QStringLiteral("最大化"));
    }

    // The exit button and the window manager's close: the window closes at once, nothing is
    // asked, and the program's end is asked for once. Also in the adjustment mode (where only
    // the window manager's close can come) and while a decode runs on a worker.
    void exitAndCloseEndTheProgram_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("during");
        // The loop gives each way of closing one row with the window idle and one with a load
        // under way. With the adjustment row below that makes five rows.
        for (const char* way : {"exit button", "close event"}) {
            QTest::addRow("%s", way) << way << "";
            QTest::addRow("%s, long load", way) << way << "load";
        }
        QTest::addRow("close event, adjustment mode") << "close event"
                                                      << "adjustment";
    }
    void exitAndCloseEndTheProgram() {
        QFETCH(QString, way);
        QFETCH(QString, during);
        const QString path = savePicture("p.bmp", patternPicture(20, 10));
        // The semaphore starts at zero, so the decoder stops at acquire() until the test lets it
        // go. The load thus lasts as long as the test needs, whatever the speed of the machine.
        std::binary_semaphore release(0);
        if (during == "load") {
            // The decoder takes the semaphore by reference and runs on another thread, so the
            // semaphore has to stay alive until the decoder has passed it.
            form_->setPictureDecoder([&release](const QString& file) {
                release.acquire();
                return LoadPicture(file);
            });
            // openPicture has to return while the decoder is still blocked: the release comes
            // later on this same thread, so a call that waited for the picture would never come
            // back.
            QVERIFY(form_->openPicture(path));
            QVERIFY(form_->commandRunning());
        } else {
            load(path);
        }
        if (during == "adjustment") {
            // A plain mouse click, since the test has to go on while the mode is running. click()
            // serves the tests that look at the result after the command has ended.
            QTest::mouseClick(control<QPushButton>("Command5"), Qt::LeftButton);
            QTRY_VERIFY(form_->windowState() & Qt::WindowFullScreen);
            QVERIFY(form_->commandRunning());
        }
        // What is kept is the horizontal offset. A pass with the right key down would change it,
        // so an unchanged offset further down shows that no pass ran.
        const int passesBefore = form_->workState().pos_x;
        if (way == "exit button") {
            QTest::mouseClick(control<QPushButton>("Command7"), Qt::LeftButton);
        } else {
            QCloseEvent event;
            // sendEvent delivers at once and leaves the event with the caller, so it can live on
            // the stack and be asked afterwards whether it was accepted.
            QApplication::sendEvent(form_, &event);  // as the window manager's close arrives
            QVERIFY(event.isAccepted());
            form_->hide();  // what the window system does with an accepted close
        }
        QVERIFY(!form_->isVisible());
        QCOMPARE(program_ends_, 1);
        QVERIFY(dialog_.questions.isEmpty() && dialog_.errors.isEmpty());
        // Nothing of the command goes on: no load ends, no pass moves anything.
        release.release();
        // If the mode still had its timer, the 100 ms that follow would hold several passes, and
        // the offset would move by the step in each of them.
        QTest::keyPress(form_, Qt::Key_Right);
        QTest::qWait(100);
        QCOMPARE(form_->workState().pos_x, passesBefore);
        // The decoder has been let go by now and can deliver its picture. The title must still be
        // the one from start-up, because the result of a load is dropped once the window is
        // closed.
        if (during == "load") QCOMPARE(form_->windowTitle(), QStringLiteral("ORDELUX"));
        // The command may need some turns of the event loop to wind down, hence the wait. The
        // count is read again afterwards, because the late end of the command must not ask for the
        // program's end a second time.
        QTRY_VERIFY(!form_->commandRunning());
        QCOMPARE(program_ends_, 1);
    }

    void loadShowsThePicture() {
        const QImage picture = patternPicture(30, 20);
        const QString path = savePicture("photo.bmp", picture);
        load(path);
        // The filter is a row of description and pattern pairs separated by bars. The scripted
        // dialog adds the file name it finds on opening, which is empty here because nothing has
        // been chosen yet.
        QCOMPARE(
            dialog_.filtersShown,
            QStringList{
                "画像ファイル|*.gif;*.bmp;*.jpg;*.jpeg"
                "|読み込めるすべての画像（GIF・BMP・JPEG・PNG・WebP・HEIC・AVIF・JPEG XL・TIFF）"
                "|*.gif;*.bmp;*.jpg;*.jpeg;*.png;*.webp;*.heic;*.heif;*.avif;*.jxl;*.tif;*.tiff|"
                "FileName="});
        QCOMPARE(form_->windowTitle(), path);
        QCOMPARE(form_->module().file_name, path);
        QCOMPARE(form_->workState().img_w, 30);
        QCOMPARE(form_->workState().img_h, 20);
        QCOMPARE(status(), QStringLiteral("サイズ： 30× 20  ADJUST X: 0  Y: 0"));
        QCOMPARE(enabledCommands().size(), kAllCommands.size() + 3);
        const QImage preview = form_->previewImage();
        // The offset is 0, 0, so the picture fills the top left 30 by 20 pixels of the preview.
        // The pixel at 40, 30 lies outside it and shows the frame colour.
        QCOMPARE_PICTURES(preview.copy(0, 0, 30, 20), picture);
        QCOMPARE(QColor(preview.pixel(40, 30)), QColor(Qt::black));  // frame colour 0
    }

    void secondLoadKeepsTheOffset() {
        load(savePicture("a.bmp", patternPicture(30, 20)));
        click("Command6");
        load(savePicture("b.bmp", solidPicture(8, 8, Qt::red)));
        // Command6 lifts the picture by 29, so the first picture ends at 0 - 29 = -29, and loading
        // the second one does not reset that.
        QCOMPARE(form_->workState().pos_y, -29);
        QCOMPARE(form_->workState().img_w, 8);
        // A number in the status line has a blank in the place of its sign: zero is written "Y:
        // 0", while -29 takes the blank's place and is written "Y:-29".
        QCOMPARE(status(), QStringLiteral("サイズ： 8× 8  ADJUST X: 0  Y:-29"));
    }

    void hiddenFileLoads() {
        const QString path = savePicture(".hidden.bmp", patternPicture(5, 4));
        load(path);
        QCOMPARE(form_->windowTitle(), path);
    }

    void cancelOrMissingChangesNothing_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("cancel") << QString();
        QTest::newRow("missing file") << QStringLiteral("/nonexistent/none.jpg");
    }
    void cancelOrMissingChangesNothing() {
        QFETCH(QString, answer);
        // The cancelled dialog answers with an empty name, the other row with a path where there
        // is no file. Both must end quietly: a missing file is no error to report here, unlike a
        // file that exists but cannot be read.
        dialog_.openAnswers << answer;
        click("Command3");
        QCOMPARE(form_->windowTitle(), QStringLiteral("ORDELUX"));
        QCOMPARE(enabledCommands(),
                 (QStringList{"Command3", "Command7", "Slider1", "HScroll1", "HScroll2"}));
        QVERIFY(dialog_.errors.isEmpty());
        QVERIFY(status().isEmpty());
    }

    void unusableFileIsReportedAndChangesNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("zero bytes") << QByteArray();
        QTest::newRow("not a picture") << QByteArray("hello, this is text\n");
        QByteArray bmp = fileBytes(testData("pattern.gif"));
        // The bytes are those of a GIF with the last four cut off, so the start is still that of a
        // real picture and the failure shows only towards the end.
        QTest::newRow("truncated gif") << bmp.left(bmp.size() - 4);
    }
    void unusableFileIsReportedAndChangesNothing() {
        QFETCH(QByteArray, bytes);
        const QString good = savePicture("good.bmp", patternPicture(12, 9));
        // A good picture is loaded and centred first, so there is a title, a status line, an
        // offset and a preview to lose. All of them must be the same after the failed load.
        load(good);
        click("Command2");
        const QString statusBefore = status();
        const QImage previewBefore = form_->previewImage();
        const QString bad = folder_->path("bad.jpg");
        writeBytes(bad, bytes);
        load(bad);
        QCOMPARE(dialog_.errors.size(), 1);
        QVERIFY2(dialog_.errors[0].contains(bad), qPrintable(dialog_.errors[0]));
        QCOMPARE(form_->windowTitle(), good);
        QCOMPARE(form_->module().file_name, good);
        QCOMPARE(status(), statusBefore);
        QCOMPARE(form_->workState().img_w, 12);
        QCOMPARE_PICTURES(form_->previewImage(), previewBefore);
    }
    void directoryIsReported() {
        QVERIFY(QDir(folder_->root()).mkdir("dir.jpg"));
        load(folder_->path("dir.jpg"));
        QCOMPARE(dialog_.errors.size(), 1);
        QCOMPARE(form_->windowTitle(), QStringLiteral("ORDELUX"));
        // Five names are the start-up set, so the failed load enabled nothing.
        QCOMPARE(enabledCommands().size(), 5);
    }

    // Qt's own dialogs, as users see them: Japanese, the description first and chosen.
    void openDialogIsJapanese() {
        QtCommonDialog real(form_);
        real.Filter = text::kOpenFilter;
        // The first function opens the dialog, which blocks, and the second looks at it while it
        // is open. The dialog must then close without a choice, as the empty FileName at the end
        // shows.
        inspectModal<QFileDialog>(
            [&] { real.ShowOpen(); },
            [](QFileDialog* dialog) {
                QCOMPARE(dialog->windowTitle(), QStringLiteral("開く"));
                // Each pair of the filter becomes one entry in Qt's form: the description, then
                // the patterns in brackets with blanks in place of the semicolons.
                QCOMPARE(dialog->nameFilters(),
                         (QStringList{"画像ファイル (*.gif *.bmp *.jpg *.jpeg)",
                                      "読み込めるすべての画像（GIF・BMP・JPEG・PNG・WebP・HEIC・AVI"
                                      "F・JPEG XL・TIFF） "
                                      "(*.gif *.bmp *.jpg *.jpeg *.png *.webp *.heic *.heif *.avif "
                                      "*.jxl *.tif *.tiff)"}));
                // What the list of types shows: the descriptions, the first chosen.
                auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                // The box is looked up by the object name it has inside Qt's own widget dialog. A
                // native dialog has no such child, and the pointer would be null.
                QVERIFY(types);
                QCOMPARE(types->count(), 2);
                QCOMPARE(types->itemText(0), QStringLiteral("画像ファイル"));
                QCOMPARE(types->itemText(1),
                         QStringLiteral("読み込めるすべての画像（GIF・BMP・JPEG・PNG・WebP・HEIC・A"
                                        "VIF・JPEG XL・TIFF）"));
                QCOMPARE(types->currentIndex(), 0);
                QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("画像ファイル"));
            });
        QVERIFY(real.FileName.isEmpty());  // cancelled
    }
    void saveDialogAndQuestionAreJapanese() {
        QtCommonDialog real(form_);
        real.Filter = text::kSaveFilter;
        inspectModal<QFileDialog>(
            [&] { real.ShowSave(); },
            [](QFileDialog* dialog) {
                QCOMPARE(dialog->windowTitle(), QStringLiteral("名前を付けて保存"));
                // The description's entry first and chosen; the others name what the extension
                // writes.
                QCOMPARE(dialog->nameFilters(),
                         (QStringList{"画像ファイル (*.bmp)", "PNG 画像（.png） (*.png)",
                                      "JPEG 画像（.jpg・.jpeg） (*.jpg *.jpeg)",
                                      "WebP 画像（.webp） (*.webp)"}));
                QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("画像ファイル"));
                QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            });
        // The answer starts as true, so the false at the end can only have come from askYesNo.
        bool answer = true;
        inspectModal<QMessageBox>(
            [&] { answer = real.askYesNo(text::kOverwriteTitle, text::kOverwriteQuestion); },
            [](QMessageBox* box) {
                QCOMPARE(box->windowTitle(), QStringLiteral("保存"));
                QCOMPARE(box->text(), QStringLiteral("ファイルが存在しますが上書きしますか？"));
                QCOMPARE(box->icon(), QMessageBox::NoIcon);
                // Yes is the default button, so pressing Enter in this box means overwriting.
                QCOMPARE(box->defaultButton(), box->button(QMessageBox::Yes));
                QCOMPARE(box->button(QMessageBox::Yes)->text(), QStringLiteral("はい(&Y)"));
                QCOMPARE(box->button(QMessageBox::No)->text(), QStringLiteral("いいえ(&N)"));
            });
        QVERIFY(!answer);  // closed without a Yes
    }

    // "[*]" in a path is part of the name, not Qt's placeholder of a modification mark.
    void captionShowsThePathAsTyped() {
        QVERIFY(QDir(folder_->root()).mkdir("a[*]b"));
        const QString path = savePicture("a[*]b/[*]p.bmp", patternPicture(6, 4));
        load(path);
        // The title is read from the window handle, since that is the text passed on to the window
        // system after Qt has dealt with the placeholder. The widget's own title would not show
        // whether a "[*]" was swallowed.
        QCOMPARE(form_->windowHandle()->title(), path);
        QCOMPARE(form_->module().file_name, path);
        dialog_.saveAnswers.clear();
        // The timer is set before the click because the command returns only when the mode has
        // ended, and this Escape is what ends it. The mode empties the caption while it runs, so
        // the path has to be set a second time afterwards, again with both "[*]" intact.
        QTimer::singleShot(50, form_, [this] { QTest::keyClick(form_, Qt::Key_Escape); });
        click("Command5");
        QCOMPARE(form_->windowHandle()->title(), path);
    }

    // A maximise or restore that comes from the window manager, not from Command11.
    void command11FollowsTheWindowState() {
        load(savePicture("p.bmp", patternPicture(20, 10)));
        QPushButton* toggle = control<QPushButton>("Command11");
        // The state is set directly, without the button, so the caption has to follow the change
        // of state and not the click.
        form_->setWindowState(Qt::WindowMaximized);
        QCOMPARE(toggle->text(), QStringLiteral("標準"));
        click("Command11");  // restores, as its caption said
        QCOMPARE(form_->windowState(), Qt::WindowNoState);
        QCOMPARE(toggle->text(), QStringLiteral("最大化"));
        form_->setWindowState(Qt::WindowMaximized);
        form_->setWindowState(Qt::WindowNoState);
        QCOMPARE(toggle->text(), QStringLiteral("最大化"));
        // After a maximise and a restore that both came from elsewhere, the click must maximise. A
        // button that only counted its own clicks could be out of step here.
        click("Command11");
        QVERIFY(form_->windowState() & Qt::WindowMaximized);
        QCOMPARE(toggle->text(), QStringLiteral("標準"));
    }

    // The window manager is told the minimum: what the frame leaves of 640 x 480 (no frame here).
    void minimumIsTheWindowManagersToo() {
        // The size of the frame is added back, so the sum is 640 by 480 whether or not the
        // platform draws a frame.
        QCOMPARE(form_->minimumSize() + (form_->frameGeometry().size() - form_->size()),
                 QSize(640, 480));
    }

    void sliderSetsTheTargetWithoutRedraw() {
        load(savePicture("p.bmp", solidPicture(10, 10, Qt::white)));
        const QImage before = form_->previewImage();
        control<QSlider>("Slider1")->setValue(1);
        QCOMPARE(control<QLabel>("Label2")->text(), QStringLiteral("６４０×４８０"));
        QCOMPARE(form_->workState().scr_w, 640);
        QCOMPARE(form_->workState().scr_h, 480);
        // Moving the slider changes the label and the target size at once, but the preview keeps
        // its old pixels until something else redraws it.
        QCOMPARE_PICTURES(form_->previewImage(), before);
        control<QSlider>("Slider1")->setValue(3);
        QCOMPARE(form_->workState().scr_h, 688);
    }

    void quickPlacement() {
        load(savePicture("p.bmp", patternPicture(923, 600)));
        click("Command2");
        // Centring takes half of what is left over, rounded down: (1024 - 923) / 2 = 50.5 gives
        // 50, and (768 - 600) / 2 gives 84.
        QCOMPARE(form_->workState().pos_x, 50);
        QCOMPARE(form_->workState().pos_y, 84);
        QCOMPARE(status(), QStringLiteral("サイズ： 923× 600  ADJUST X: 50  Y: 84"));
        QCOMPARE(enabledCommands().size(), kAllCommands.size() + 3);
        click("Command6");
        click("Command6");
        // Two lifts of 29 take the offset from 84 to 26.
        QCOMPARE(form_->workState().pos_y, 84 - 58);
        click("Command1");
        QCOMPARE(form_->workState().pos_x, 0);
        QCOMPARE(form_->workState().pos_y, 0);
        // The corner is compared with that of a pattern of one pixel, which holds only as long as
        // the pattern's colours depend on the place and not on the picture's size.
        QCOMPARE(QColor(form_->previewImage().pixel(0, 0)),
                 QColor(patternPicture(1, 1).pixel(0, 0)));
    }

    void saveWritesTheWallpaper() {
        const QImage picture = patternPicture(300, 200);
        load(savePicture("p.bmp", picture));
        click("Command2");
        form_->module().frame_color = 5;           // the guide colour never reaches the file
        control<QSlider>("Slider1")->setValue(1);  // no redraw: the save uses 640 x 480 anyway
        // The name has no extension, and the file must be written under exactly this name as a
        // BMP. That is why the format is named when the file is read back.
        const QString target = folder_->path("wallpaper");
        dialog_.saveAnswers << target;
        click("Command4");
        QCOMPARE(
            dialog_.filtersShown.last(),
            QStringLiteral("画像ファイル|*.bmp|PNG 画像（.png）|*.png|JPEG 画像（.jpg・.jpeg）|"
                           "*.jpg;*.jpeg|WebP 画像（.webp）|*.webp|FileName="));
        QVERIFY(dialog_.questions.isEmpty());
        QCOMPARE(status(), QStringLiteral("保存終了"));
        QImage saved;
        QVERIFY(saved.load(target, "bmp"));
        // The picture was centred for 1024 by 768, at (1024 - 300) / 2 = 362 and (768 - 200) / 2 =
        // 284, and keeps that offset on the smaller target. Only its left 640 - 362 = 278 columns
        // and top 480 - 284 = 196 rows reach the file.
        QCOMPARE_PICTURES(saved, placedOnBlack(picture, 640, 480, 362, 284));
        QCOMPARE(form_->workState().pos_x, 362);
    }

    void overwriteQuestion_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << "w.bmp" << true;
        QTest::newRow("no") << "w.bmp" << false;
        QTest::newRow("hidden file asks too") << ".w.bmp" << false;
    }
    void overwriteQuestion() {
        QFETCH(QString, name);
        QFETCH(bool, yes);
        load(savePicture("p.bmp", solidPicture(5, 5, Qt::red)));
        const QString target = folder_->path(name);
        const QByteArray old("old content");
        writeBytes(target, old);
        dialog_.saveAnswers << target;
        // The answer is queued in both rows. The scripted dialog would also say no with an empty
        // list, but then the row would not show that its own answer was taken.
        dialog_.yesNoAnswers << yes;
        click("Command4");
        QCOMPARE(dialog_.questions, QStringList{"保存|ファイルが存在しますが上書きしますか？"});
        if (yes) {
            QCOMPARE(status(), QStringLiteral("保存終了"));
            QImage saved;
            QVERIFY(saved.load(target, "bmp"));
            // The file has the size of the whole target and not of the 5 by 5 picture, since what
            // is saved is the wallpaper with its black surroundings.
            QCOMPARE(saved.size(), QSize(1024, 768));
        } else {
            QCOMPARE(fileBytes(target), old);
            QCOMPARE(status(), QStringLiteral("サイズ： 5× 5  ADJUST X: 0  Y: 0"));
        }
    }

    void failedSaveIsReported() {
        load(savePicture("p.bmp", solidPicture(5, 5, Qt::red)));
        // A folder already has the chosen name, so the file cannot be written there. The error
        // must name the path, and the folder must still be a folder afterwards.
        QVERIFY(QDir(folder_->root()).mkdir("taken.bmp"));
        dialog_.saveAnswers << folder_->path("taken.bmp");
        click("Command4");
        QCOMPARE(dialog_.errors.size(), 1);
        QVERIFY(dialog_.errors[0].contains(folder_->path("taken.bmp")));
        QVERIFY(status() != QStringLiteral("保存終了"));
        QVERIFY(QFileInfo(folder_->path("taken.bmp")).isDir());
    }

    // Not an ordinary file: no overwrite question, the refusal with its reason, the pipe kept.
    void pipeAtTheSaveNameIsRefused() {
        load(savePicture("p.bmp", solidPicture(5, 5, Qt::red)));
        const QString target = folder_->path("pipe.bmp");
        // encodeName turns the name into the bytes the file system uses, as the system call takes
        // no QString. The call returns 0 on success, so a pipe that could not be made fails the
        // test here and not in the checks below.
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0666), 0);
        dialog_.saveAnswers << target;
        click("Command4");
        QVERIFY(dialog_.questions.isEmpty());
        QCOMPARE(dialog_.errors.size(), 1);
        QVERIFY2(dialog_.errors[0].contains(QStringLiteral("置き換えはしません")),
                 qPrintable(dialog_.errors[0]));
        QCOMPARE(status(), QStringLiteral("保存できませんでした"));
        // Not a regular file and yet existing: together the two checks show that the pipe was
        // neither replaced by a picture nor removed.
        QVERIFY(!QFileInfo(target).isFile());
        QVERIFY(QFileInfo::exists(target));
    }

    void cancelledSaveWritesNothing() {
        load(savePicture("p.bmp", solidPicture(5, 5, Qt::red)));
        const QString before = status();
        dialog_.saveAnswers << QString();
        click("Command4");
        QCOMPARE(status(), before);
        QCOMPARE(QDir(folder_->root()).entryList(QDir::Files), QStringList{"p.bmp"});
    }

    void stretchAndCrop() {
        load(savePicture("p.bmp", patternPicture(100, 50)));
        click("Command2");
        // Command8 stretches the picture to the target size, 100 by 50 to 1024 by 768, and sets
        // the offset from centring back to zero, as the picture now covers the target exactly.
        click("Command8");
        QCOMPARE(form_->workState().img_w, 1024);
        QCOMPARE(form_->workState().img_h, 768);
        QCOMPARE(form_->workState().pos_x, 0);
        QCOMPARE(status(), QStringLiteral("サイズ： 1024× 768  ADJUST X: 0  Y: 0"));

        load(savePicture("q.bmp", patternPicture(1200, 900)));
        // The offset is written straight into the work state. At -100, -50 the target's top left
        // corner lies on the picture's pixel 100, 50, and the picture still covers the target:
        // 1200 - 100 = 1100 columns for 1024, and 900 - 50 = 850 rows for 768.
        form_->workState().pos_x = -100;
        form_->workState().pos_y = -50;
        click("Command10");
        QCOMPARE(form_->workState().img_w, 1024);
        QCOMPARE(form_->workState().img_h, 768);
        QCOMPARE_PICTURES(form_->workState().img,
                          patternPicture(1200, 900).copy(100, 50, 1024, 768));
    }
    void refusedCropChangesNothing() {
        load(savePicture("p.bmp", patternPicture(30, 20)));
        // At 2000 the picture lies wholly to the right of a target 1024 wide, so there is nothing
        // to cut out. The command must leave offset and status as they were.
        form_->workState().pos_x = 2000;
        form_->workState().pos_y = 10;
        const QString before = status();
        click("Command10");
        QCOMPARE(form_->workState().pos_x, 2000);
        QCOMPARE(form_->workState().pos_y, 10);
        QCOMPARE(status(), before);
    }

    // The lock holds during the cut; HScroll1 stays usable and does not change the running cut.
    void autoCutLocksAndKeepsItsTolerance() {
        load(savePicture("p.bmp", borderedPicture(100, 80, 10, Qt::black, QColor(60, 60, 60))));
        QStringList enabledDuringRun;
        // The first timer runs in the pump of the lock, the second in a pump after the
        // tolerance was read.
        QTimer::singleShot(0, form_, [&] {
            // The locals are captured by reference, which holds because both timers fire while
            // click() is still running the cut.
            enabledDuringRun = enabledCommands();
            QTimer::singleShot(0, form_, [&] {
                control<QScrollBar>("HScroll1")->setValue(400);  // 100 %: the grey would not differ
            });
        });
        click("Command9");
        QCOMPARE(enabledDuringRun, (QStringList{"HScroll1", "HScroll2"}));
        // The caption already shows the new 100%, yet the sizes checked next are those of a
        // successful cut, so the run went on with the 10% it had read at its start.
        QCOMPARE(control<QPushButton>("Command9")->text(), QStringLiteral("自動カット( 100%)"));
        // Ten dots of border go from each side: 100 - 20 = 80 and 80 - 20 = 60.
        QCOMPARE(form_->workState().img_w, 80);
        QCOMPARE(form_->workState().img_h, 60);
        QCOMPARE(control<QProgressBar>("ProgressBar1")->value(), 0);
        // The bar's full length is twice the sum of both sides, 2 * (100 + 80) = 360: two searches
        // along rows of 100 pixels and two along columns of 80.
        QCOMPARE(control<QProgressBar>("ProgressBar1")->maximum(), 360);
        QCOMPARE(enabledCommands().size(), kAllCommands.size() + 3);
        QCOMPARE(status(), QStringLiteral("サイズ： 80× 60  ADJUST X: 0  Y: 0"));
        // Now at 100 %, the grey centre no longer differs from black: the next run fails.
        load(savePicture("q.bmp", borderedPicture(100, 80, 10, Qt::black, QColor(60, 60, 60))));
        click("Command9");
        QCOMPARE(status(), QStringLiteral("正常にカットできませんでした。"));
        QCOMPARE(form_->workState().img_w, 100);
        // A failed run leaves the bar where the search stopped, at 99 for the last pixel of a row
        // of 100, while a successful run sets it back to 0.
        QCOMPARE(control<QProgressBar>("ProgressBar1")->value(), 99);
        QCOMPARE(enabledCommands().size(), kAllCommands.size() + 3);
    }
    // The worked example: a 100 x 80 picture, black border 10 dots wide, white centre, at the
    // start-up tolerance. What every pump of the run finds in the status line and the bar.
    void autoCutShowsEveryLineAtEveryPump() {
        load(savePicture("p.bmp", borderedPicture(100, 80, 10, Qt::black, Qt::white)));
        const QString before = status();
        QStringList expected;
        // Adds one expected pump in the recorder's form. The calls below follow the order of the
        // run, and their number counts as much as their texts: 3 + 12 + 12 + 11 + 12 + 3 = 53
        // entries.
        const auto at = [&expected](const QString& text, int value) {
            expected << text + QStringLiteral(" | ") + QString::number(value);
        };
        const auto line = [](int index) { return QStringLiteral("処理中．．．． %1").arg(index); };
        for (int i = 0; i < 3; ++i) at(before, 0);  // the lock's pump, the canvas's two
        at(before, 99);                             // top: row 0 measured, pixels 0 .. 99
        // Rows 0 to 9 are border and row 10 is the first that differs, so eleven lines are shown.
        // The bar stays at 99 throughout, because it moves only when a new side begins.
        for (int y = 0; y <= 10; ++y) at(line(y), 99);
        at(line(10), 100 + 99);  // bottom: row 79
        // From below, rows 79 to 70 are border and row 69 ends the search. The bar's base is now
        // the 100 of the finished top side, which gives 100 + 99 = 199.
        for (int y = 79; y >= 69; --y) at(line(y), 199);
        at(line(69), 200 + 79);  // left: column 0
        // The left side shows its lines from column 1 on, so it has ten entries where the other
        // sides have eleven.
        for (int x = 1; x <= 10; ++x) at(line(x), 279);
        at(line(10), 280 + 79);  // right: column 99
        // Columns 99 to 90 are border and column 89 ends the search. The base of this side is 100
        // + 100 + 80 = 280, so the bar stands at 280 + 79 = 359, one short of its maximum.
        for (int x = 99; x >= 89; --x) at(line(x), 359);
        at(line(89), 359);  // the cut's two pumps
        at(line(89), 359);
        at(QStringLiteral("サイズ： 80× 60  ADJUST X: 0  Y: 0"), 0);  // the pump of SW_ON

        PumpRecorder recorder(control<QLabel>("Label1"), control<QProgressBar>("ProgressBar1"));
        // Recording starts before the click, so the recorder's event is already in the queue when
        // the run pumps for the first time. Started later, it would miss the entries of the lock.
        recorder.start();
        click("Command9");
        recorder.stop();
        QCOMPARE(recorder.seen, expected);
        QCOMPARE(form_->workState().img_w, 80);
        QCOMPARE(form_->workState().img_h, 60);
        // Painting is let go again: the controls repaint as ever after the run.
        QVERIFY(control("Label1")->updatesEnabled());
        QVERIFY(control("ProgressBar1")->updatesEnabled());
    }
    // A long run pumps events after every line but repaints the status at a screen's pace.
    void longCutRepaintsAtScreenPace() {
        // All pixels have the same colour, so the search from the top finds no row that differs
        // and goes through all of them before it gives up.
        load(savePicture("tall.bmp", solidPicture(8, 16000, Qt::gray)));  // fails after 16,000 rows
        struct PaintCounter : QObject {
            QLabel* label = nullptr;
            int paints = 0;
            int paintsOfALine = 0;  // painted while the run shows the line it examines
            bool eventFilter(QObject*, QEvent* event) override {
                // The filter only counts. It returns false for every event, so the label still
                // gets its paint events and is drawn as usual.
                if (event->type() != QEvent::Paint) return false;
                ++paints;
                // The text at the moment of painting tells the repaints of the running search from
                // those of the lock and the result.
                if (label->text().startsWith(text::kProcessing)) ++paintsOfALine;
                return false;
            }
        } counter;
        counter.label = control<QLabel>("Label1");
        counter.label->installEventFilter(&counter);
        QElapsedTimer clock;
        clock.start();
        click("Command9");
        // The time is taken before the checks so that it covers the run alone. It sets the limit
        // for the repaints: a run of 800 ms may have 800 / 16 + 10 = 60 of them, against 16,000
        // rows examined.
        const qint64 ms = clock.elapsed();
        QCOMPARE(status(), QStringLiteral("正常にカットできませんでした。"));
        // The picture is 8 pixels wide, so the bar stops at 7, the last pixel of a row.
        QCOMPARE(control<QProgressBar>("ProgressBar1")->value(), 8 - 1);
        // At most one repaint a frame, and a few for the lock and the result.
        QVERIFY2(counter.paints <= ms / 16 + 10,
                 qPrintable(QStringLiteral("%1 repaints in %2 ms").arg(counter.paints).arg(ms)));
        // And the line under examination does reach the screen while the run lasts.
        if (ms >= 3 * 16)
            QVERIFY2(counter.paintsOfALine >= 1, qPrintable(QStringLiteral("in %1 ms").arg(ms)));
    }
    void autoCutCaption_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("caption");
        // One step of the scroll bar is a quarter of a percent. Values below 1 are written without
        // a zero before the point, so 1 gives ".25" and 2 gives ".5", while 5 gives "1.25".
        QTest::newRow("1") << 1 << "自動カット( .25%)";
        QTest::newRow("2") << 2 << "自動カット( .5%)";
        QTest::newRow("5") << 5 << "自動カット( 1.25%)";
        QTest::newRow("400") << 400 << "自動カット( 100%)";
    }
    void autoCutCaption() {
        QFETCH(int, value);
        QFETCH(QString, caption);
        control<QScrollBar>("HScroll1")->setValue(value);
        QCOMPARE(control<QPushButton>("Command9")->text(), caption);
    }
    void stepCaption() {
        control<QScrollBar>("HScroll2")->setValue(100);
        QCOMPARE(control<QPushButton>("Command5")->text(),
                 QStringLiteral("位置調整  100ドット単位"));
    }

    void adjustmentMode_data() {
        QTest::addColumn<bool>("maximisedBefore");
        QTest::newRow("from normal") << false;
        QTest::newRow("from maximised") << true;
    }
    void adjustmentMode() {
        QFETCH(bool, maximisedBefore);
        const QString path = savePicture("p.bmp", patternPicture(801, 600));
        load(path);
        if (maximisedBefore) click("Command11");
        // The step is 5 dots a pass. The checks below count on it: the held key must give a
        // multiple of 5, and the tap exactly 5.
        control<QScrollBar>("HScroll2")->setValue(5);
        QWidget* label = control("Label1");
        bool hiddenDuring = false;
        bool fullScreenDuring = false;
        QString titleDuring = "unset";
        QPoint afterRight, afterTap;
        // The steps are queued before the mode is entered and run inside click("Command5"), which
        // returns after the Escape of the last one. The locals they capture by reference are
        // therefore still alive when they run.
        const auto later = [this](int ms, std::function<void()> step) {
            QTimer::singleShot(ms, form_, std::move(step));
        };
        later(50, [&] {
            hiddenDuring = !label->isVisible() && !control("Slider1")->isVisible() &&
                           !control("ProgressBar1")->isVisible();
            fullScreenDuring = form_->windowState() & Qt::WindowFullScreen;
            titleDuring = form_->windowTitle();
            // The key goes down here and up again in the next step, about 100 ms later. How many
            // passes fall in between depends on the machine, so the test asks only for a positive
            // multiple of the step.
            QTest::keyPress(form_, Qt::Key_Right);
        });
        later(150, [&] {
            QTest::keyRelease(form_, Qt::Key_Right);
            afterRight = {form_->workState().pos_x, form_->workState().pos_y};
            // A tap between two passes still acts once.
            QTest::keyPress(form_, Qt::Key_Up);
            QTest::keyRelease(form_, Qt::Key_Up);
        });
        later(250, [&] {
            // Read about 100 ms after the tap, which is time for several passes. The offset may
            // have gone up by one step only, since the key was already released when the first of
            // them ran.
            afterTap = {form_->workState().pos_x, form_->workState().pos_y};
            // Home centres the picture, at (1024 - 801) / 2 = 111 after rounding down and (768 -
            // 600) / 2 = 84, so the final offset does not depend on how far the held key had moved
            // it.
            QTest::keyClick(form_, Qt::Key_Home);
            QTest::keyClick(form_, Qt::Key_3, Qt::KeypadModifier);
        });
        later(350, [&] { QTest::keyClick(form_, Qt::Key_Escape); });
        click("Command5");

        QVERIFY(hiddenDuring);
        QVERIFY(fullScreenDuring);
        QCOMPARE(titleDuring, QString());
        QVERIFY2(afterRight.x() > 0 && afterRight.x() % 5 == 0,
                 qPrintable(QString::number(afterRight.x())));
        QCOMPARE(afterTap.y(), afterRight.y() - 5);
        QCOMPARE(form_->workState().pos_x, 111);
        QCOMPARE(form_->workState().pos_y, 84);
        QCOMPARE(form_->module().frame_color, 3);
        // The picture begins at 111, 84, so the pixel at 5, 5 lies outside it and shows the frame
        // colour picked with the keypad's 3.
        QCOMPARE(QColor(form_->previewImage().pixel(5, 5)), QColor(0, 0, 255));
        QCOMPARE(form_->windowTitle(), path);
        QVERIFY(label->isVisible() && control("Slider1")->isVisible());
        QCOMPARE(enabledCommands().size(), kAllCommands.size() + 3);
        // Leaving full screen has to restore the state from before the mode, so the maximised row
        // must end maximised and the other must not.
        QCOMPARE(bool(form_->windowState() & Qt::WindowMaximized), maximisedBefore);
        QCOMPARE(control<QPushButton>("Command11")->text(),
                 maximisedBefore ? QStringLiteral("標準") : QStringLiteral("最大化"));
        QCOMPARE(status(), QStringLiteral("サイズ： 801× 600  ADJUST X: 111  Y: 84"));
    }
    void enterClearsOldKeysAndEnterLeaves() {
        load(savePicture("p.bmp", patternPicture(20, 20)));
        QTest::keyPress(form_, Qt::Key_Return);  // down before the mode: forgotten on entry
        // Neither key is released before the mode begins. If the mode kept them, the Return would
        // end it on the first pass, or the Right would move the picture.
        QTest::keyPress(form_, Qt::Key_Right);
        bool stillInMode = false;
        QTimer::singleShot(100, form_, [&] {
            // The label is hidden only while the mode runs, so finding it hidden after 100 ms
            // shows that the old Return did not end the mode.
            stillInMode = !control("Label1")->isVisible();
            // The keypad's Enter is a different key code in Qt from the Return pressed above, and
            // it must leave the mode too. Without it click() would not come back.
            QTest::keyClick(form_, Qt::Key_Enter, Qt::KeypadModifier);
        });
        click("Command5");
        QVERIFY(stillInMode);
        QCOMPARE(form_->workState().pos_x, 0);
    }

    // One picture pixel is one screen pixel, whatever the screen's scale.
    void previewIsInDevicePixels() {
        const QImage picture = patternPicture(40, 30);
        load(savePicture("p.bmp", picture));
        const qreal ratio = form_->devicePixelRatioF();
        QCOMPARE_PICTURES(form_->previewImage().copy(0, 0, 40, 30), picture);
        // The preview is measured in screen pixels: at a scale of 2, a window 640 wide needs at
        // least 1280 of them.
        QVERIFY(form_->previewImage().width() >= int(form_->width() * ratio));
        // Below the controls the window shows the backing 1:1 in device pixels.
        const int top = int(std::ceil(250 * ratio));
        // Command6 will take off 29, so adding 29 here puts the picture's first row exactly at
        // top. The offset counts screen pixels: at a scale of 1.5, top is 250 * 1.5 = 375.
        form_->workState().pos_y = top + 29;
        click("Command6");  // lifts to `top` and redraws
        const QImage shown = form_->grab().toImage();
        // The grabbed image has to carry the window's scale, because pixel() below addresses it in
        // screen pixels and not in the window's own units.
        QCOMPARE(shown.devicePixelRatio(), ratio);
        for (int x = 0; x < 40; ++x)
            QCOMPARE(QColor(shown.pixel(x, top + 3)), QColor(picture.pixel(x, 3)));
    }
};

// Creates the full widget application that the window needs and runs each test slot in it. The moc
// file is included after it because the class with Q_OBJECT is defined in a source file and not in
// a header.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
