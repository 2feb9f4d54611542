// Bands of rows shared among the kept threads: each band done once, over its rows, whoever
// asks and however many ask at once.
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/row_bands.h"

using namespace ordelux;

namespace {

// Every band of one call, as done: its index and its rows.
struct DoneBands {
    std::mutex mutex;
    std::vector<std::pair<int, std::pair<int, int>>> done;
    std::set<std::thread::id> threads;
    void add(int band, int from, int to) {
        std::lock_guard lock(mutex);
        done.push_back({band, {from, to}});
        threads.insert(std::this_thread::get_id());
    }
};

// Whether the bands cover [0, rows) once each, in order of their index, every one asked for.
bool coversOnce(std::vector<std::pair<int, std::pair<int, int>>> done, int rows, int bands) {
    std::sort(done.begin(), done.end());
    if (int(done.size()) != bands) return false;
    int next = 0;
    for (int b = 0; b < bands; ++b) {
        if (done[std::size_t(b)].first != b || done[std::size_t(b)].second.first != next)
            return false;
        next = done[std::size_t(b)].second.second;
    }
    return next == rows;
}

}  // namespace

class TestRowBands : public QObject {
    Q_OBJECT
  private slots:
    void everyBandOnce_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("bands");
        QTest::newRow("one band") << 100 << 1;
        QTest::newRow("as many as the processors") << 1000 << usableCpus();
        QTest::newRow("more bands than processors") << 1000 << 3 * usableCpus() + 1;
        QTest::newRow("bands of one row") << 7 << 7;
        QTest::newRow("uneven") << 1001 << 6;
    }
    void everyBandOnce() {
        QFETCH(int, rows);
        QFETCH(int, bands);
        // Twice: the second call finds the threads the first one started.
        for (int round = 0; round < 2; ++round) {
            DoneBands done;
            inRowBands(rows, bands, [&](int band, int from, int to) { done.add(band, from, to); });
            QVERIFY(coversOnce(done.done, rows, bands));
        }
    }

    // Bands of several callers at once, and bands asked for inside a band, all end: a caller
    // does its own bands when no kept thread is free.
    void callersAtOnceAndBandsWithinBands() {
        constexpr int kCallers = 8;
        std::vector<std::unique_ptr<DoneBands>> outer(kCallers);
        std::atomic<int> innerBands{0};
        std::vector<std::thread> callers;
        for (int c = 0; c < kCallers; ++c) {
            outer[std::size_t(c)] = std::make_unique<DoneBands>();
            callers.emplace_back([&, c] {
                inRowBands(500, 5, [&](int band, int from, int to) {
                    inRowBands(40, 4, [&](int, int innerFrom, int innerTo) {
                        innerBands += innerTo > innerFrom ? 1 : 0;
                    });
                    outer[std::size_t(c)]->add(band, from, to);
                });
            });
        }
        for (std::thread& caller : callers) caller.join();
        for (const auto& done : outer) QVERIFY(coversOnce(done->done, 500, 5));
        QCOMPARE(innerBands.load(), kCallers * 5 * 4);
    }

    // Tasks offered ahead run once each, whether a kept thread or the waiting caller takes
    // them, while the caller works meanwhile; the end of the tasks waits as wait() does.
    void tasksOfferedAheadRunOnce_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("more than the processors") << 4 * usableCpus() + 3;
    }
    void tasksOfferedAheadRunOnce() {
        QFETCH(int, count);
        std::vector<std::atomic<int>> runs(std::size_t(std::max(count, 1)));
        {
            BandTasks tasks(count, [&](int k) { ++runs[std::size_t(k)]; });
            // The caller's own work, with bands of its own in between.
            DoneBands mine;
            inRowBands(100, 4, [&](int band, int from, int to) { mine.add(band, from, to); });
            QVERIFY(coversOnce(mine.done, 100, 4));
        }
        for (int k = 0; k < count; ++k) QCOMPARE(runs[std::size_t(k)].load(), 1);
    }

    // The work is shared: with processors to spare, more than the calling thread takes part.
    // A share given to one thread's work lowers that thread's bands alone, and a nested share
    // gives the outer one back when it ends.
    void shareOfOneThreadsWork() {
        const int whole = bandThreads();
        {
            const BandShare share(3);
            QCOMPARE(bandThreads(), 3);
            QCOMPARE(bandsFor(1000), 3);
            QCOMPARE(bandsFor(64), 2);  // still none thinner than 32 rows
            int elsewhere = 0;
            std::thread([&] { elsewhere = bandThreads(); }).join();
            QCOMPARE(elsewhere, whole);
            {
                const BandShare inner(0);
                QCOMPARE(bandThreads(), 1);
            }
            QCOMPARE(bandThreads(), 3);
        }
        QCOMPARE(bandThreads(), whole);
    }
    void bandsRunOnSeveralThreads() {
        if (usableCpus() < 2) QSKIP("one processor: the caller does every band");
        DoneBands done;
        inRowBands(64, 64, [&](int band, int from, int to) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            done.add(band, from, to);
        });
        QVERIFY(coversOnce(done.done, 64, 64));
        QVERIFY(done.threads.size() > 1);
    }
};

QTEST_APPLESS_MAIN(TestRowBands)
#include "tst_row_bands.moc"
