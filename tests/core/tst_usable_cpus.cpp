// The processors this process may use: the affinity mask, cgroup quotas of both versions.
#include <sched.h>

#include <QDir>
#include <QTest>
#include <optional>

#include "core/usable_cpus.h"
#include "test_support.h"

using namespace ordelux;

// Checks how a processor limit is derived from three sources: quota text, a tree of cgroup files
// and the thread's affinity mask. The text parsers run from tables of input and expected result,
// the cgroup lookup runs on a made-up mount in a temporary folder, and the mask is really narrowed
// and then put back. This declaration lets an optional count travel through the table columns,
// where an empty one means no limit was found.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Restricts the calling thread to the first `count` processors it may use, until destroyed.
class AffinityLimit {
  public:
    // Picks from the mask already in force, so it asks for no processor the thread lacks. If 0, 2
    // and 5 are allowed and count is 2, the new mask holds 0 and 2.
    explicit AffinityLimit(int count) {
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &fewer);
                ++taken;
            }
        // The system can refuse the mask, so the result is kept for the test to check before it
        // trusts any count.
        applied_ = sched_setaffinity(0, sizeof fewer, &fewer) == 0;
    }
    // Runs also when a failed check returns early, so later tests see the full mask again.
    ~AffinityLimit() { sched_setaffinity(0, sizeof saved_, &saved_); }
    bool applied() const { return applied_; }

  private:
    cpu_set_t saved_;
    bool applied_ = false;
};

// Creates the parent folders first, because writeBytes can't open a file in a folder that doesn't
// exist.
void writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    writeBytes(path, text);
}

}  // namespace

class TestUsableCpus : public QObject {
    Q_OBJECT
  private slots:
    void cpuMax_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::optional<int>>("cpus");
        QTest::newRow("no limit") << QByteArray("max 100000\n") << std::optional<int>();
        QTest::newRow("two") << QByteArray("200000 100000\n") << std::optional<int>(2);
        // 150000 / 100000 is 1.5, and a part of a processor counts as a whole one.
        QTest::newRow("one and a half, rounded up")
            << QByteArray("150000 100000") << std::optional<int>(2);
        QTest::newRow("a tenth") << QByteArray("10000 100000") << std::optional<int>(1);
        // The expected 4 implies a period of 100000 when none is given.
        QTest::newRow("quota alone") << QByteArray("400000") << std::optional<int>(4);
        QTest::newRow("empty") << QByteArray() << std::optional<int>();
        QTest::newRow("not a number") << QByteArray("lots 100000") << std::optional<int>();
    }
    void cpuMax() {
        QFETCH(QByteArray, text);
        QTEST(cpusOfCpuMax(text.toStdString()), "cpus");
    }

    void cfsQuota_data() {
        QTest::addColumn<QByteArray>("quota");
        QTest::addColumn<QByteArray>("period");
        QTest::addColumn<std::optional<int>>("cpus");
        QTest::newRow("no limit") << QByteArray("-1\n") << QByteArray("100000\n")
                                  << std::optional<int>();
        QTest::newRow("three") << QByteArray("250000\n") << QByteArray("100000\n")
                               << std::optional<int>(3);
        // Unlike a lone quota in cpu.max, a missing period here gives no limit.
        QTest::newRow("no period") << QByteArray("250000") << QByteArray() << std::optional<int>();
    }
    void cfsQuota() {
        QFETCH(QByteArray, quota);
        QFETCH(QByteArray, period);
        QTEST(cpusOfCfsQuota(quota.toStdString(), period.toStdString()), "cpus");
    }

    // A quota on a parent group binds its children; the tightest one counts.
    void cgroupV2TakesTheTightestAncestor() {
        TempFolder mount;
        writeText(mount.path("cpu.max"), "max 100000\n");
        writeText(mount.path("user.slice/cpu.max"), "300000 100000\n");
        writeText(mount.path("user.slice/session/cpu.max"), "max 100000\n");
        // The group's own quota allows 8, but user.slice two levels up allows 3, so 3 is expected.
        // The "max" entries in between set no bound.
        writeText(mount.path("user.slice/session/app/cpu.max"), "800000 100000\n");
        QCOMPARE(cgroupCpuLimit("0::/user.slice/session/app\n", mount.root().toStdString()),
                 std::optional<int>(3));
        // For the root group only the mount's own cpu.max applies, and it says "max".
        QCOMPARE(cgroupCpuLimit("0::/\n", mount.root().toStdString()), std::optional<int>());
    }

    void cgroupV1ReadsTheCpuHierarchy() {
        TempFolder mount;
        writeText(mount.path("cpu,cpuacct/docker/box/cpu.cfs_quota_us"), "200000\n");
        writeText(mount.path("cpu,cpuacct/docker/box/cpu.cfs_period_us"), "100000\n");
        // A quota in another controller's hierarchy means nothing.
        writeText(mount.path("memory/docker/box/cpu.cfs_quota_us"), "100000\n");
        // This quota would work out at 1, so a lookup that used it would miss the expected 2.
        writeText(mount.path("memory/docker/box/cpu.cfs_period_us"), "100000\n");
        // The memory line comes first, so taking the first line instead of matching the controller
        // would fail.
        const std::string self = "12:memory:/docker/box\n4:cpu,cpuacct:/docker/box\n";
        QCOMPARE(cgroupCpuLimit(self, mount.root().toStdString()), std::optional<int>(2));
        QCOMPARE(cgroupCpuLimit("12:memory:/docker/box\n", mount.root().toStdString()),
                 std::optional<int>());
    }

    void affinityMaskBounds_data() {
        QTest::addColumn<int>("allowed");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }
    void affinityMaskBounds() {
        QFETCH(int, allowed);
        // Counted before the mask is narrowed, since afterwards the skip check below would see the
        // reduced number.
        const int before = affinityCpus();
        QVERIFY(before >= 1);
        if (before < allowed) QSKIP("fewer processors than the test restricts to");
        AffinityLimit limit(allowed);
        QVERIFY(limit.applied());
        QCOMPARE(affinityCpus(), allowed);
        // An upper bound, not an equality, because a cgroup quota on the machine may lower the
        // count further.
        QVERIFY(countUsableCpus() <= allowed);
        QVERIFY(countUsableCpus() >= 1);
    }
};

QTEST_APPLESS_MAIN(TestUsableCpus)
#include "tst_usable_cpus.moc"
