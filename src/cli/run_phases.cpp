// The phases of an ordelux-cli run that main() and the slideshow both go through: find the
// screens, plan, prepare the folders, run the batch, apply.
#include "cli/run_phases.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/batch.h"
#include "cli/cli_words.h"
#include "core/memory_budget.h"
#include "core/usable_cpus.h"
#include "desktops/applied_files.h"
#include "desktops/data_folder.h"
#include "desktops/desktop_traits.h"
#include "desktops/desktop_wallpaper.h"
#include "imageio/file_path.h"
#include "imageio/temporary_files.h"
#include "wallpaper/wallpaper_file.h"

namespace ordelux {

namespace {

// The progress bar on a terminal: redrawn in place.
void drawProgress(int done, int total, int failed) {
    constexpr int kWidth = 30;
    const int filled = total ? done * kWidth / total : kWidth;
    std::fprintf(stderr, "\r[%s%s] %d/%d%s", std::string(std::size_t(filled), '#').c_str(),
                 std::string(std::size_t(kWidth - filled), ' ').c_str(), done, total,
                 failed ? qPrintable(CliWords::tr(", %1 failed").arg(failed)) : "");
    std::fflush(stderr);
}

// One picture's outcome on stderr (its failure, its warnings), one line at a time.
void reportPicture(const CliOptions& options, const QString& input,
                   const Result<WrittenWallpaper>& written) {
    if (!written.ok())
        print(stderr, displayedPath(input) + QStringLiteral(": ") + failureWords(written.error) +
                          QLatin1Char('\n'));
    if (options.quiet) return;
    for (const WallpaperWarning warning : written.value.warnings)
        print(stderr, displayedPath(input) + QStringLiteral(": ") +
                          CliWords::tr("warning: %1").arg(warningWords(warning)) +
                          QLatin1Char('\n'));
}

}  // namespace

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// A failure of the run as a whole, said as the program's.
int runFailed(const QString& words) {
    print(stderr, QStringLiteral("ordelux-cli: ") + words + QLatin1Char('\n'));
    return kFailed;
}

// A usage error: what is wrong and where to read more, not the whole help above it.
int usageError(const Failure& failure) {
    print(stderr, QStringLiteral("ordelux-cli: ") + failureWords(failure) + QLatin1Char('\n') +
                      CliWords::tr("Try 'ordelux-cli --help'.") + QLatin1Char('\n'));
    return kUsage;
}

// Finds the screens where the run needs them; the exit code when they cannot be found.
// Pictures are decoded, drawn and written in memory: only the screens need a display.
std::optional<int> findScreens(const CliOptions& options, int& argc, char** argv,
                               RunPlace& place) {
    // The root window is on the display, Xfce names its backdrops after the screens, a
    // Wayland compositor tells its outputs; the other desktops' settings need no display
    // unless each screen has its own picture.
    const DesktopKind desktop = place.desktop =
        options.desktop.isEmpty() ? runningDesktop() : *desktopCalled(options.desktop);
    const bool wayland = traitsOf(desktop).wayland;
    const bool applyNeedsScreens = options.apply && (traitsOf(desktop).needsScreens ||
                                                     options.sizeSource == SizeSource::Screens);
    if (!needsScreens(options) && !applyNeedsScreens) {
        place.app = std::make_unique<QCoreApplication>(argc, argv);
        return std::nullopt;
    }
    Result<QList<ScreenArea>> found;
    if (wayland) {
        // The compositor's own outputs, in physical pixels: no Qt platform needed.
        place.app = std::make_unique<QCoreApplication>(argc, argv);
        found = screensOf(desktop);
    } else {
        if (const Status display = displayCanBeOpened(); !display.ok())
            return runFailed(failureWords(display.error));
        place.app = std::make_unique<QGuiApplication>(argc, argv);
        found = desktopScreens();
    }
    if (!found.ok()) return runFailed(failureWords(found.error));
    place.screens = found.value;
    return std::nullopt;
}

// The run's wallpapers, and what --apply then does with them.
Result<AppliedPlan> planRun(const CliOptions& options, const RunPlace& place) {
    if (options.apply) return planAppliedWallpapers(options, place.screens, place.desktop);
    const Result<QList<WallpaperTask>> tasks = planWallpapers(options, place.screens);
    if (!tasks.ok()) return Result<AppliedPlan>::failure(tasks.error);
    AppliedPlan plan;
    plan.tasks = tasks.value;
    return Result<AppliedPlan>::success(std::move(plan));
}

// The folders written into: not being able to make one fails the run (exit 1), it is no
// usage error. The applied wallpaper's own folder must be the user's alone.
Status prepareFolders(const CliOptions& options, const AppliedPlan& plan) {
    if (options.apply && options.output.isEmpty())
        return prepareDataFolder(QFileInfo(plan.request.file).path());
    // (Pictures applied one per screen go beside -o, named after their screens: no folder.)
    if (!options.apply && writesIntoFolder(options) &&
        examinePath(options.output) != PathKind::Directory)
        return makeFolder(options.output);
    return Status::success();
}

// Writes every wallpaper of the plan, the largest first as the memory budget allows, on
// `jobs` workers; the number that failed.
int runBatch(const CliOptions& options, const QList<WallpaperTask>& tasks,
             QList<Failure>* failures) {
    if (failures) *failures = QList<Failure>(tasks.size());
    // What killed runs left where this one writes goes first, also where it writes nothing.
    for (const WallpaperTask& task : tasks) sweepLeftovers(QFileInfo(task.output.path).path());
    const int total = int(tasks.size());
    const int jobs = std::clamp(options.jobs > 0 ? options.jobs : usableCpus(), 1, total);
    const bool showProgress = !options.quiet && isatty(STDERR_FILENO) && total > 1;
    // Each header is read once: it weighs the picture here and decides its decoding later.
    std::vector<PictureHeader> headers;
    std::vector<PictureCost> costs;
    for (const WallpaperTask& task : tasks) {
        headers.push_back(readPictureHeader(task.input));
        costs.push_back(wallpaperCost(headers.back(), task.recipe));
    }
    BatchScheduler scheduler(costs, memoryBudget(jobs), jobs);
    int failed = 0;
    int done = 0;
    std::mutex reporting;  // one line at a time on stderr
    const auto worker = [&] {
        while (const BatchTicket ticket = scheduler.take()) {
            const WallpaperTask& task = tasks[ticket.index];
            const Result<WrittenWallpaper> written =
                ticket.fits ? writeWallpaperFile(task.input, headers[std::size_t(ticket.index)],
                                                 task.recipe, task.output, ticket.threads)
                            : Result<WrittenWallpaper>::failure(ticket.refusal);
            scheduler.release(ticket);
            std::lock_guard lock(reporting);
            ++done;
            if (!written.ok()) ++failed;
            if (failures && !written.ok()) (*failures)[ticket.index] = written.error;
            if (showProgress) std::fputs("\r\033[K", stderr);
            reportPicture(options, task.input, written);
            if (showProgress) drawProgress(done, total, failed);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < jobs; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& thread : pool) thread.join();
    if (showProgress) std::fputs("\n", stderr);
    return failed;
}

// Puts the written wallpaper on the desktop and says what was set where.
int applyWallpaper(const CliOptions& options, const AppliedPlan& plan, DesktopKind desktop) {
    const ApplyRequest& request = plan.request;
    const Result<DesktopApplied> applied = setDesktopWallpaper(request, desktop);
    if (!applied.ok()) {
        // Every file written is named, each screen's included.
        QStringList written;
        if (QFileInfo::exists(request.file)) written << displayedPath(request.file);
        for (const WallpaperTask& task : plan.tasks)
            if (QFileInfo::exists(task.output.path) && task.output.path != request.file &&
                (plan.scratchFolder.isEmpty() ||
                 !task.output.path.startsWith(plan.scratchFolder + QLatin1Char('/'))))
                written << displayedPath(task.output.path);
        if (written.isEmpty()) written << displayedPath(plan.tasks[0].output.path);
        return runFailed(CliWords::tr("cannot set the wallpaper: %1 (written to %2)")
                             .arg(failureWords(applied.error), written.join(QStringLiteral(", "))));
    }
    if (!options.quiet)
        for (const Failure& note : applied.value.notes)
            print(stderr, QStringLiteral("ordelux-cli: ") +
                              CliWords::tr("warning: %1").arg(failureWords(note)) +
                              QLatin1Char('\n'));
    // What was set where, so that a user can tell the run did something.
    const QStringList files = request.screenFiles.isEmpty() || traitsOf(desktop).onePictureForAllScreens
                                  ? QStringList{request.file}
                                  : request.screenFiles;
    if (!options.quiet)
        print(stdout, CliWords::tr("set the wallpaper through %1: %2")
                              .arg(wayWords(applied.value), files.join(QStringLiteral(", "))) +
                          QLatin1Char('\n'));
    return 0;
}

}  // namespace ordelux
