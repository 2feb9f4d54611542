// ordelux-cli: the window's wallpaper work from the command line, for many pictures at once.
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/batch.h"
#include "cli/cli_options.h"
#include "cli/wallpaper_job.h"

namespace {

constexpr const char* kVersion = "ordelux-cli 1.0.0";

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// The progress bar on a terminal: redrawn in place.
void drawProgress(int done, int total, int failed) {
    constexpr int kWidth = 30;
    const int filled = total ? done * kWidth / total : kWidth;
    std::fprintf(stderr, "\r[%s%s] %d/%d%s", std::string(std::size_t(filled), '#').c_str(),
                 std::string(std::size_t(kWidth - filled), ' ').c_str(), done, total,
                 failed ? qPrintable(QStringLiteral(", %1 failed").arg(failed)) : "");
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
    // No display is needed: pictures are decoded, drawn and written in memory.
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    arguments.removeFirst();

    const Result<CliOptions> parsed = parseCliArguments(arguments);
    if (!parsed.ok()) {
        print(stderr,
              QStringLiteral("ordelux-cli: ") + parsed.error + QStringLiteral("\n\n") + cliUsage());
        return 2;
    }
    const CliOptions& options = parsed.value;
    if (options.help) {
        print(stdout, cliUsage());
        return 0;
    }
    if (options.version) {
        print(stdout, QString::fromLatin1(kVersion) + QLatin1Char('\n'));
        return 0;
    }
    const Result<QStringList> outputs = outputPaths(options);
    if (!outputs.ok()) {
        print(stderr, QStringLiteral("ordelux-cli: ") + outputs.error + QLatin1Char('\n'));
        return 2;
    }

    const int total = int(options.inputs.size());
    const int jobs = std::clamp(
        options.jobs > 0 ? options.jobs : int(std::max(1u, std::thread::hardware_concurrency())), 1,
        total);
    const bool showProgress = !options.quiet && isatty(STDERR_FILENO) && total > 1;
    std::vector<PictureCost> costs;
    for (const QString& input : options.inputs)
        costs.push_back(
            pictureCost(input, QSize(options.scr_w, options.scr_h), decodeShrink(input, options)));
    BatchScheduler scheduler(costs, memoryBudget());
    std::atomic<int> failed{0};
    int done = 0;
    std::mutex reporting;  // one line at a time on stderr

    const auto worker = [&] {
        while (const BatchTicket ticket = scheduler.take()) {
            const int i = ticket.index;
            QStringList warnings;
            const QString& input = options.inputs[i];
            const Status status = ticket.fits
                                      ? writeWallpaper(input, outputs.value[i], options, warnings)
                                      : Status::failure(ticket.refusal);
            scheduler.release(ticket);
            std::lock_guard lock(reporting);
            ++done;
            if (!status.ok()) ++failed;
            if (showProgress) std::fputs("\r\033[K", stderr);
            if (!status.ok())
                print(stderr, input + QStringLiteral(": ") + status.error + QLatin1Char('\n'));
            if (!options.quiet)
                for (const QString& warning : warnings)
                    print(stderr,
                          input + QStringLiteral(": warning: ") + warning + QLatin1Char('\n'));
            if (showProgress) drawProgress(done, total, failed);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < jobs; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& thread : pool) thread.join();
    if (showProgress) std::fputs("\n", stderr);
    return failed ? 1 : 0;
}
