// Running the desktop's programs with QProcess, never through a shell.
#include "desktops/desktop_programs.h"

#include <QProcess>
#include <QStandardPaths>

#include "desktops/desktop_error.h"

namespace ordelux {

// Finds the program, starts it and blocks until it ends, handing back its whole standard output or
// a failure that names the program. Separate waits bound the start (10 seconds), the run
// (timeoutMs) and the end after a kill (5 seconds).
Result<QString> runProgram(const QString& program, const QStringList& arguments, int timeoutMs) {
    using R = Result<QString>;
    if (QStandardPaths::findExecutable(program).isEmpty())
        return R::failure(programFailure(DesktopError::NotInstalled, program));
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return R::failure(programFailure(DesktopError::CannotRun, program, process.errorString()));
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return R::failure(programFailure(DesktopError::TimedOut, program));
    }
    const QString err = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // The exit code means nothing after a crash, so the exit status is tested too.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return R::failure(programFailure(DesktopError::ProgramFailed, program, err));
    return R::success(QString::fromLocal8Bit(process.readAllStandardOutput()));
}

}  // namespace ordelux
