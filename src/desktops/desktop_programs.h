// Running the desktop's own programs and waiting for them.
#pragma once

#include <QString>
#include <QStringList>

#include "core/result.h"

namespace ordelux {

// Runs a program with its arguments, never through a shell; its standard output, or why it
// failed (not installed, did not finish, a non-zero exit with what it said: DesktopError codes
// naming the program as their path).
Result<QString> runProgram(const QString& program, const QStringList& arguments,
                           int timeoutMs = 60000);

}  // namespace ordelux
