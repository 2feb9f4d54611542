// ordelux-cli: the window's wallpaper work from the command line, for many pictures at once.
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
#include <thread>
#include <vector>

#include "cli/apply_plan.h"
#include "cli/batch.h"
#include "cli/cli_options.h"
#include "cli/cli_words.h"
#include "cli/data_folder.h"
#include "cli/desktop_apply.h"
#include "cli/desktop_wallpaper.h"
#include "cli/screens.h"
#include "cli/wallpaper_job.h"
#include "core/usable_cpus.h"
#include "imageio/file_path.h"
#include "imageio/temporary_files.h"

namespace ordelux {

namespace {

constexpr const char* kVersion = "ordelux-cli 1.0.0";

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// A usage error: what is wrong and where to read more, not the whole help above it.
int usageError(const Failure& failure) {
    print(stderr, QStringLiteral("ordelux-cli: ") + failureWords(failure) + QLatin1Char('\n') +
                      CliWords::tr("Try 'ordelux-cli --help'.") + QLatin1Char('\n'));
    return 2;
}

// The progress bar on a terminal: redrawn in place.
void drawProgress(int done, int total, int failed) {
    constexpr int kWidth = 30;
    const int filled = total ? done * kWidth / total : kWidth;
    std::fprintf(stderr, "\r[%s%s] %d/%d%s", std::string(std::size_t(filled), '#').c_str(),
                 std::string(std::size_t(kWidth - filled), ' ').c_str(), done, total,
                 failed ? qPrintable(CliWords::tr(", %1 failed").arg(failed)) : "");
    std::fflush(stderr);
}

bool g_quiet = false;

// Every library's messages go through here: with -q the program says nothing but its own
// reasons; otherwise they are shown as the program's, one line each.
void libraryMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (g_quiet && type != QtFatalMsg) return;
    print(stderr, QStringLiteral("ordelux-cli: ") + message + QLatin1Char('\n'));
}

}  // namespace

}  // namespace ordelux

using namespace ordelux;

int main(int argc, char** argv) {
    qInstallMessageHandler(libraryMessage);
    // A run stopped by a signal takes its half-written files with it.
    removeTemporariesOnSignals();
    // Arguments are bytes: a file name that is no text in the locale still names its file.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << pathFromNative(QByteArray(argv[i]));
    useUserLanguage();

    const Result<CliOptions> parsed = parseCliArguments(arguments);
    if (!parsed.ok()) return usageError(parsed.error);
    const CliOptions& options = parsed.value;
    g_quiet = options.quiet;
    if (options.help) {
        print(stdout, cliUsage());
        return 0;
    }
    if (options.version) {
        print(stdout, QString::fromLatin1(kVersion) + QLatin1Char('\n'));
        return 0;
    }
    // Pictures are decoded, drawn and written in memory: only the screens need a display.
    std::unique_ptr<QCoreApplication> app;
    QList<ScreenArea> screens;
    // The root window is on the display, Xfce names its backdrops after the screens, a
    // Wayland compositor tells its outputs; the other desktops' settings need no display
    // unless each screen has its own picture.
    const DesktopKind desktop =
        options.desktop.isEmpty() ? runningDesktop() : *desktopCalled(options.desktop);
    const bool wayland = isWaylandCompositor(desktop);
    const bool applyNeedsScreens =
        options.apply && (desktop == DesktopKind::Other || desktop == DesktopKind::Xfce ||
                          wayland || options.sizeSource == SizeSource::Screens);
    if ((needsScreens(options) || applyNeedsScreens) && wayland) {
        // The compositor's own outputs, in physical pixels: no Qt platform needed.
        app = std::make_unique<QCoreApplication>(argc, argv);
        const Result<QList<ScreenArea>> found = screensOf(desktop);
        if (!found.ok()) {
            print(stderr,
                  QStringLiteral("ordelux-cli: ") + failureWords(found.error) + QLatin1Char('\n'));
            return 1;
        }
        screens = found.value;
    } else if (needsScreens(options) || applyNeedsScreens) {
        const QString problem = displayProblem();
        if (!problem.isEmpty()) {
            print(stderr, QStringLiteral("ordelux-cli: ") + problem + QLatin1Char('\n'));
            return 1;
        }
        app = std::make_unique<QGuiApplication>(argc, argv);
        const Result<QList<ScreenArea>> found = desktopScreens();
        if (!found.ok()) {
            print(stderr,
                  QStringLiteral("ordelux-cli: ") + failureWords(found.error) + QLatin1Char('\n'));
            return 1;
        }
        screens = found.value;
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Qt's own pool (large conversions of pictures) no wider than the processors we may use.
    QThreadPool::globalInstance()->setMaxThreadCount(usableCpus());
    Result<AppliedPlan> planned;
    if (options.apply) {
        planned = planAppliedWallpapers(options, screens, desktop);
    } else {
        const Result<QList<WallpaperTask>> tasks = planWallpapers(options, screens);
        planned.value.tasks = tasks.value;
        planned.error = tasks.error;
    }
    if (!planned.ok()) return usageError(planned.error);
    const QList<WallpaperTask>& tasks = planned.value.tasks;
    // The parts of a composed wallpaper go once it is made, whatever happens.
    const auto removeScratch = qScopeGuard([&] {
        if (!planned.value.scratchFolder.isEmpty())
            QDir(planned.value.scratchFolder).removeRecursively();
    });
    // The folders written into: not being able to make one fails the run (exit 1), it is no
    // usage error. The applied wallpaper's own folder must be the user's alone.
    Status folderReady = Status::success();
    if (options.apply && options.output.isEmpty())
        folderReady = prepareDataFolder(QFileInfo(planned.value.request.file).path());
    // (Pictures applied one per screen go beside -o, named after their screens: no folder.)
    else if (!options.apply && writesIntoFolder(options) &&
             examinePath(options.output) != PathKind::Directory)
        folderReady = makeFolder(options.output);
    if (!folderReady.ok()) {
        print(stderr, QStringLiteral("ordelux-cli: ") + failureWords(folderReady.error) +
                          QLatin1Char('\n'));
        return 1;
    }

    // What killed runs left where this one writes goes first, also where it writes nothing.
    for (const WallpaperTask& task : tasks) sweepLeftovers(QFileInfo(task.output).path());

    const int total = int(tasks.size());
    const int jobs = std::clamp(options.jobs > 0 ? options.jobs : usableCpus(), 1, total);
    const bool showProgress = !options.quiet && isatty(STDERR_FILENO) && total > 1;
    // Each header is read once: it weighs the picture here and decides its decoding later.
    std::vector<PictureHeader> headers;
    std::vector<PictureCost> costs;
    for (const WallpaperTask& task : tasks) {
        headers.push_back(readPictureHeader(task.input));
        costs.push_back(pictureCost(headers.back(),
                                    QSize(task.options.recipe.scr_w, task.options.recipe.scr_h),
                                    decodeShrink(headers.back(), task.options)));
    }
    BatchScheduler scheduler(costs, memoryBudget(jobs));
    std::atomic<int> failed{0};
    int done = 0;
    std::mutex reporting;  // one line at a time on stderr

    const auto worker = [&] {
        while (const BatchTicket ticket = scheduler.take()) {
            const int i = ticket.index;
            QList<WallpaperWarning> warnings;
            const WallpaperTask& task = tasks[i];
            const QString& input = task.input;
            const Status status = ticket.fits
                                      ? writeWallpaper(input, headers[std::size_t(i)], task.output,
                                                       task.options, ticket.threads, warnings)
                                      : Status::failure(ticket.refusal);
            scheduler.release(ticket);
            std::lock_guard lock(reporting);
            ++done;
            if (!status.ok()) ++failed;
            if (showProgress) std::fputs("\r\033[K", stderr);
            if (!status.ok())
                print(stderr, displayedPath(input) + QStringLiteral(": ") +
                                  failureWords(status.error) + QLatin1Char('\n'));
            if (!options.quiet)
                for (const WallpaperWarning warning : warnings)
                    print(stderr, displayedPath(input) + QStringLiteral(": ") +
                                      CliWords::tr("warning: %1").arg(warningText(warning)) +
                                      QLatin1Char('\n'));
            if (showProgress) drawProgress(done, total, failed);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < jobs; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& thread : pool) thread.join();
    if (showProgress) std::fputs("\n", stderr);
    if (failed) return 1;
    if (options.apply) {
        const ApplyRequest& request = planned.value.request;
        const Result<DesktopApplied> applied = setDesktopWallpaper(request, desktop);
        if (!applied.ok()) {
            const QString written =
                QFileInfo::exists(request.file) ? request.file : tasks[0].output;
            print(stderr, QStringLiteral("ordelux-cli: ") +
                              CliWords::tr("cannot set the wallpaper: %1 (written to %2)")
                                  .arg(failureWords(applied.error), displayedPath(written)) +
                              QLatin1Char('\n'));
            return 1;
        }
        if (!options.quiet)
            for (const QString& note : applied.value.notes)
                print(stderr, QStringLiteral("ordelux-cli: ") +
                                  CliWords::tr("warning: %1").arg(note) + QLatin1Char('\n'));
        // What was set where, so that a user can tell the run did something.
        const QStringList files =
            request.screenFiles.isEmpty() || holdsOnePictureForAllScreens(desktop)
                ? QStringList{request.file}
                : request.screenFiles;
        if (!options.quiet)
            print(stdout, CliWords::tr("set the wallpaper through %1: %2")
                                  .arg(applied.value.how, files.join(QStringLiteral(", "))) +
                              QLatin1Char('\n'));
        if (needsNewNamePerChange(desktop) && options.output.isEmpty())
            removeEarlierAppliedFiles(files);
    }
    return 0;
}
