// The options of ordelux-cli in the order the help shows them, grouped by step of the work.
#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>

namespace ordelux {

struct OptionGroup {
    QString title;
    QList<QCommandLineOption> options;
};

// Every option once: the parser takes them from here and the help shows them from here.
const QList<OptionGroup>& optionGroups();

// The help text: every option of optionGroups() under its group's title.
QString cliUsage();

// The option's name as the user typed it: one letter with one dash, else two.
QString dashed(const QString& name);

}  // namespace ordelux
