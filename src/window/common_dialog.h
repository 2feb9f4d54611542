// The dialog seam: file dialogs and message boxes, real for users and scripted in tests.
#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace ordelux {

class CommonDialog {
  public:
    virtual ~CommonDialog() = default;

    // Set before a dialog is shown: "description|pattern;pattern".
    QString Filter;
    // Set before a dialog is shown, read after it: the chosen path, unchanged on cancel.
    QString FileName;
    // Set before a file dialog is shown: the folder it starts in.
    QString InitDir;
    // Set before a file dialog is shown: the entry of Filter it shows first, from 1; read after
    // it: the entry chosen, unchanged on cancel.
    int FilterIndex = 1;

    virtual void ShowOpen() = 0;
    virtual void ShowSave() = 0;
    // A modal question with Yes and No, Yes the default, no icon; true for Yes.
    virtual bool askYesNo(const QString& title, const QString& text) = 0;
    // A modal report of a failure.
    virtual void showError(const QString& title, const QString& text) = 0;
};

// Qt's file dialog and message boxes.
class QtCommonDialog : public CommonDialog {
  public:
    explicit QtCommonDialog(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    void ShowOpen() override;
    void ShowSave() override;
    bool askYesNo(const QString& title, const QString& text) override;
    void showError(const QString& title, const QString& text) override;

  private:
    QWidget* parent_;
};

// The size of a file dialog on a screen with this much room: at least 900 x 600, half the screen
// where that is more, and never more than nine tenths of it.
QSize fileDialogSize(QSize available);

// The user's pictures folder, or the home folder where there is none.
QString picturesFolder();

// The extension of the first pattern of the filter's entry at this index, from 1 ("png" of
// "*.png"); empty where there is no such entry or its pattern names no extension.
QString firstExtensionOfEntry(const QString& filter, int index);

// "desc|*.a;*.b" in Qt's form "desc (*.a *.b)"; several entries become several filters.
QString qtFilterOf(const QString& filter);

}  // namespace ordelux
