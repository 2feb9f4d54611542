// What the window tests share: the dialog seam answered from a script, the names of the
// commands, and a fixture that finds controls, clicks them and writes pictures to load.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QImageWriter>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <functional>

#include "test_support.h"
#include "window/common_dialog.h"
#include "window/form1.h"

namespace ordelux {

// Answers the dialogs from a script and records what was asked.
class ScriptedDialog : public CommonDialog {
  public:
    QStringList openAnswers;  // a path, or "" for cancel
    QStringList saveAnswers;
    QList<int> saveEntries;  // the entry of the filter each save chooses, from 1; none: as shown
    QList<bool> yesNoAnswers;
    QStringList filtersShown;
    QStringList questions;
    QStringList errors;
    QStringList initialFolders;  // InitDir at each file dialog
    QList<int> entriesShown;     // FilterIndex as each save dialog shows
    // Run as a dialog shows, to look at the window meanwhile.
    std::function<void()> onShowSave;
    std::function<void()> onShowError;

    void ShowOpen() override { answer(openAnswers); }
    void ShowSave() override {
        if (onShowSave) onShowSave();
        entriesShown << FilterIndex;
        if (!saveEntries.isEmpty()) FilterIndex = saveEntries.takeFirst();
        answer(saveAnswers);
    }
    bool askYesNo(const QString& title, const QString& text) override {
        questions << title + "|" + text;
        return yesNoAnswers.isEmpty() ? false : yesNoAnswers.takeFirst();
    }
    void showError(const QString& title, const QString& text) override {
        if (onShowError) onShowError();
        errors << title + "|" + text;
    }

  private:
    void answer(QStringList& answers) {
        filtersShown << Filter + "|FileName=" + FileName;
        initialFolders << InitDir;
        const QString chosen = answers.isEmpty() ? QString() : answers.takeFirst();
        if (!chosen.isEmpty()) FileName = chosen;
    }
};

// While it lives, the process may take only this many megabytes more address space than it holds:
// a large picture cannot be had, the small things a command needs besides still can. The address
// space limit is kept when it is lower already.
class AddressSpaceHeadroom {
  public:
    explicit AddressSpaceHeadroom(unsigned megabytes) {
        getrlimit(RLIMIT_AS, &given_);
        unsigned long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        const rlim_t tight =
            rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(megabytes) << 20);
        if (pages && tight < given_.rlim_cur) {
            const rlimit limit{tight, given_.rlim_max};
            setrlimit(RLIMIT_AS, &limit);
        }
    }
    ~AddressSpaceHeadroom() { setrlimit(RLIMIT_AS, &given_); }
    AddressSpaceHeadroom(const AddressSpaceHeadroom&) = delete;
    AddressSpaceHeadroom& operator=(const AddressSpaceHeadroom&) = delete;

  private:
    rlimit given_{};
};

inline const QStringList kAllCommands = {"Command1", "Command2",  "Command3", "Command4",
                                         "Command5", "Command6",  "Command7", "Command8",
                                         "Command9", "Command10", "Command11"};

// The members every window test uses; each test class sets up form_ and folder_ in init().
class WindowFixture : public QObject {
  protected:
    ScriptedDialog dialog_;
    Form1* form_ = nullptr;
    TempFolder* folder_ = nullptr;

    template <typename T = QWidget>
    T* control(const QString& name) {
        T* found = form_->findChild<T*>(name);
        if (!found) qFatal("no control %s", qPrintable(name));
        return found;
    }
    // Clicks as the user does and waits for the command to end: a decode or a write on a
    // worker, the adjustment mode until a key the test sends leaves it.
    void click(const QString& name) {
        QPushButton* button = control<QPushButton>(name);
        QVERIFY2(button->isEnabled(), qPrintable(name + " is disabled"));
        QTest::mouseClick(button, Qt::LeftButton);
        waitForCommandEnd();
    }
    void waitForCommandEnd() { QTRY_VERIFY_WITH_TIMEOUT(!form_->commandRunning(), 30000); }
    // Opens a picture as the command line or a drop does and waits for the load to end.
    bool openAndWait(const QString& path) {
        const bool started = form_->openPicture(path);
        waitForCommandEnd();
        return started;
    }
    QString savePicture(const QString& name, const QImage& picture) {
        const QString path = folder_->path(name);
        QImageWriter writer(path, "bmp");
        writer.write(picture);
        return path;
    }
    QString status() { return control<QLabel>("Label1")->text(); }

    // Runs `look` on the modal dialog that `show` opens, then closes it.
    template <typename Dialog>
    void inspectModal(const std::function<void()>& show, const std::function<void(Dialog*)>& look) {
        bool seen = false;
        QTimer::singleShot(0, form_, [&] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            seen = true;
            look(dialog);
            dialog->reject();
        });
        show();
        QVERIFY(seen);
    }

    // A new window over a fresh folder, shown and exposed: each test class's init().
    void openWindow(std::function<void()> programEnd = [] {}) {
        dialog_ = ScriptedDialog();
        folder_ = new TempFolder;
        form_ = new Form1(dialog_);
        form_->setProgramEnd(std::move(programEnd));
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_));
    }
    void closeWindow() {
        delete form_;
        form_ = nullptr;
        delete folder_;
        folder_ = nullptr;
    }
};

}  // namespace ordelux
