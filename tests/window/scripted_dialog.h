// The dialog seam answered from a script, and the names of the window's commands.
#pragma once

#include <QList>
#include <QStringList>

#include "window/common_dialog.h"

// Answers the dialogs from a script and records what was asked.
class ScriptedDialog : public CommonDialog {
  public:
    QStringList openAnswers;  // a path, or "" for cancel
    QStringList saveAnswers;
    QList<bool> yesNoAnswers;
    QStringList filtersShown;
    QStringList questions;
    QStringList errors;

    void ShowOpen() override { answer(openAnswers); }
    void ShowSave() override { answer(saveAnswers); }
    bool askYesNo(const QString& title, const QString& text) override {
        questions << title + "|" + text;
        return yesNoAnswers.isEmpty() ? false : yesNoAnswers.takeFirst();
    }
    void showError(const QString& title, const QString& text) override {
        errors << title + "|" + text;
    }

  private:
    void answer(QStringList& answers) {
        filtersShown << Filter + "|FileName=" + FileName;
        const QString chosen = answers.isEmpty() ? QString() : answers.takeFirst();
        if (!chosen.isEmpty()) FileName = chosen;
    }
};

inline const QStringList kAllCommands = {"Command1", "Command2",  "Command3", "Command4",
                                         "Command5", "Command6",  "Command7", "Command8",
                                         "Command9", "Command10", "Command11"};
