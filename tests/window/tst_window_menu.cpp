// The window's ways besides its buttons, offscreen: a picture named at start or dropped on the
// window, and the context menu of its surface.
#include <QImageWriter>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

#include "scripted_dialog.h"
#include "test_support.h"
#include "window/form1.h"

class TestWindowMenu : public QObject {
    Q_OBJECT

    ScriptedDialog dialog_;
    Form1* form_ = nullptr;
    TempFolder* folder_ = nullptr;

    template <typename T = QWidget>
    T* control(const QString& name) {
        T* found = form_->findChild<T*>(name);
        if (!found) qFatal("no control %s", qPrintable(name));
        return found;
    }
    QString savePicture(const QString& name, const QImage& picture) {
        const QString path = folder_->path(name);
        QImageWriter writer(path, "bmp");
        writer.write(picture);
        return path;
    }
    QStringList enabledCommands() {
        QStringList enabled;
        for (const QString& name : kAllCommands + QStringList{"Slider1"})
            if (control(name)->isEnabled()) enabled << name;
        return enabled;
    }
    QString status() { return control<QLabel>("Label1")->text(); }

  private slots:
    void init() {
        dialog_ = ScriptedDialog();
        folder_ = new TempFolder;
        form_ = new Form1(dialog_);
        form_->setProgramEnd([] {});
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_));
    }
    void cleanup() {
        delete form_;
        delete folder_;
    }

    // The load's steps after the dialog: caption, status line, commands, preview.
    void openedPictureLoadsAsTheDialogWould() {
        const QImage picture = patternPicture(30, 20);
        const QString path = savePicture("photo.bmp", picture);
        QVERIFY(form_->openPicture(path));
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
        QVERIFY(!form_->openPicture(path));
        QCOMPARE(dialog_.errors.size(), 1);
        QVERIFY2(dialog_.errors[0].startsWith(
                     QStringLiteral("読み込み|次のファイルを読み込めませんでした。\n") + path),
                 qPrintable(dialog_.errors[0]));
        QCOMPARE(form_->windowTitle(), QStringLiteral("ORDELUX"));
        QCOMPARE(enabledCommands(), (QStringList{"Command3", "Command7", "Slider1"}));
        QVERIFY(status().isEmpty());
    }
};

QTEST_MAIN(TestWindowMenu)
#include "tst_window_menu.moc"
