// The phases of an ordelux-cli run, for main() and the slideshow alike.
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <cstdio>
#include <memory>
#include <optional>

#include "cli/apply_plan.h"
#include "cli/cli_options.h"
#include "core/result.h"
#include "desktops/desktop_request.h"
#include "desktops/screens.h"

namespace ordelux {

inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

// Text on a stream in the locale's encoding, at once.
void print(std::FILE* stream, const QString& text);
// A failure of the run as a whole, said as the program's (exit 1).
int runFailed(const QString& words);
// A usage error: what is wrong and where to read more (exit 2).
int usageError(const Failure& failure);

// The desktop a run is on, the application object it needs and the screens it found.
struct RunPlace {
    DesktopKind desktop = DesktopKind::Other;
    std::unique_ptr<QCoreApplication> app;
    QList<ScreenArea> screens;
};

// Makes the application object and finds the screens where the run needs them; the exit code
// when they cannot be found.
std::optional<int> findScreens(const CliOptions& options, int& argc, char** argv,
                               RunPlace& place);
// The run's wallpapers, and what --apply then does with them.
Result<AppliedPlan> planRun(const CliOptions& options, const RunPlace& place);
// The folders written into; the applied wallpaper's own folder must be the user's alone.
Status prepareFolders(const CliOptions& options, const AppliedPlan& plan);
// Writes every wallpaper of the plan as the memory budget allows; the number that failed, and
// with `failures` each task's failure (none where it was written).
int runBatch(const CliOptions& options, const QList<WallpaperTask>& tasks,
             QList<Failure>* failures = nullptr);
// Puts the written wallpaper on the desktop and says what was set where; the exit code.
int applyWallpaper(const CliOptions& options, const AppliedPlan& plan, DesktopKind desktop);

}  // namespace ordelux
