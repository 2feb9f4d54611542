// What the window's own command line asks for: a picture to open, help, the version.
#pragma once

#include <QString>
#include <QStringList>

namespace ordelux {

struct StartRequest {
    enum class Action { OpenWindow, ShowHelp, ShowVersion };
    Action action = Action::OpenWindow;
    QString picture;       // absolute path, or empty for none
    QStringList warnings;  // one short line each: what was ignored and why
};

// Reads the arguments after the program's name. Qt's own options must have been taken out
// already; "--" ends the options, so a picture may be named like one.
StartRequest parseStartArguments(const QStringList& arguments);

QString usageText();
QString versionText();

}  // namespace ordelux
