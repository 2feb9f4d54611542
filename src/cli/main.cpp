// ordelux-cli: the window's wallpaper work from the command line, for many pictures at once.
// main() runs its phases in order: read the options, find the screens, plan, run the batch,
// apply.
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "cli/apply_plan.h"
#include "cli/run_phases.h"
#include "cli/slideshow.h"
#include "cli/batch.h"
#include "cli/cli_help.h"
#include "cli/cli_parser.h"
#include "cli/cli_words.h"
#include "cli/wallpaper_plan.h"
#include "core/memory_budget.h"
#include "core/usable_cpus.h"
#include "desktops/applied_files.h"
#include "desktops/data_folder.h"
#include "desktops/desktop_traits.h"
#include "desktops/desktop_wallpaper.h"
#include "desktops/screens.h"
#include "imageio/file_path.h"
#include "imageio/temporary_files.h"
#include "wallpaper/wallpaper_file.h"

namespace ordelux {

namespace {

bool g_quiet = false;

// Every library's messages go through here: with -q the program says nothing but its own
// reasons; otherwise they are shown as the program's, one line each.
void libraryMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (g_quiet && type != QtFatalMsg) return;
    print(stderr, QStringLiteral("ordelux-cli: ") + message + QLatin1Char('\n'));
}

// The options of the command line; the exit code when there is nothing more to do.
std::optional<int> readOptions(int argc, char** argv, CliOptions& options) {
    // Arguments are bytes: a file name that is no text in the locale still names its file.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << pathFromNative(QByteArray(argv[i]));
    useUserLanguage();
    Result<CliOptions> parsed = parseCliArguments(arguments);
    if (!parsed.ok()) return usageError(parsed.error);
    options = std::move(parsed.value);
    g_quiet = options.quiet;
    if (options.help) {
        print(stdout, cliUsage());
        return 0;
    }
    if (options.version) {
        print(stdout, QStringLiteral("ordelux-cli " ORDELUX_VERSION "\n"));
        return 0;
    }
    return std::nullopt;
}

}  // namespace

}  // namespace ordelux

using namespace ordelux;

int main(int argc, char** argv) {
    qInstallMessageHandler(libraryMessage);
    // A run stopped by a signal takes its half-written files with it.
    removeTemporariesOnSignals();
    CliOptions options;
    if (const std::optional<int> ended = readOptions(argc, argv, options)) return *ended;
    if (options.slideshow.command != SlideshowCommand::None)
        return runSlideshowCommand(options, argc, argv);
    RunPlace place;
    if (const std::optional<int> ended = findScreens(options, argc, argv, place)) return *ended;
    // Qt's own pool (large conversions of pictures) no wider than the processors we may use.
    QThreadPool::globalInstance()->setMaxThreadCount(usableCpus());
    const Result<AppliedPlan> planned = planRun(options, place);
    if (!planned.ok()) return usageError(planned.error);
    // The parts of a composed wallpaper go once it is made, whatever happens.
    const auto removeScratch = qScopeGuard([&] {
        if (!planned.value.scratchFolder.isEmpty())
            QDir(planned.value.scratchFolder).removeRecursively();
    });
    if (const Status ready = prepareFolders(options, planned.value); !ready.ok())
        return runFailed(failureWords(ready.error));
    if (runBatch(options, planned.value.tasks) > 0) return kFailed;
    if (options.apply) {
        const int applied = applyWallpaper(options, planned.value, place.desktop);
        if (applied != 0 || options.dark.isEmpty()) return applied;
        return applyDarkPicture(options, place);
    }
    return 0;
}
