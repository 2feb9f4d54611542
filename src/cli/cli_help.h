// The options of ordelux-cli in the order the help shows them, grouped by step of the work.
#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <optional>

namespace ordelux {

struct OptionGroup {
    QString title;
    QList<QCommandLineOption> options;
};

// Every option once: the parser takes them from here and the help shows them from here.
const QList<OptionGroup>& optionGroups();

// The help text: every option of optionGroups() under its group's title.
QString cliUsage();

// The long option's name a mistyped one was most likely meant to be (without dashes): the one
// it begins, else the one nearest within two edits; none where no single one is near.
std::optional<QString> nearestOptionName(const QString& typed);

// The option's name as the user typed it: one letter with one dash, else two.
QString dashed(const QString& name);

}  // namespace ordelux
