// The memory budget of a run: /proc/meminfo, the control groups' limits, ulimit -v.
#include "core/memory_budget.h"

#include <sys/resource.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <optional>

#include "core/saturating.h"

namespace ordelux {

namespace {

constexpr std::int64_t kMiB = std::int64_t(1) << 20;

// Bytes of a number like 512, 300K, 64M or 2G; nothing when it is not one.
std::optional<std::int64_t> parseBytes(const QByteArray& text) {
    QByteArray digits = text.trimmed();
    std::int64_t unit = 1;
    if (!digits.isEmpty()) {
        switch (std::toupper(digits.back())) {
            case 'K':
                unit = std::int64_t(1) << 10;
                break;
            case 'M':
                unit = std::int64_t(1) << 20;
                break;
            case 'G':
                unit = std::int64_t(1) << 30;
                break;
            default:
                break;
        }
        if (unit != 1) digits.chop(1);
    }
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    if (!ok || value < 0 || value > std::numeric_limits<std::int64_t>::max() / unit) return {};
    return value * unit;
}

// A field of /proc/meminfo in bytes, or -1.
std::int64_t memInfo(const QByteArray& info, const char* field) {
    const QByteArray key = QByteArray(field) + ':';
    const qsizetype at = info.indexOf(key);
    if (at < 0) return -1;
    const qsizetype end = info.indexOf('\n', at);
    const QByteArray kb = info.mid(at + key.size(), end - at - key.size()).trimmed();
    bool ok = false;
    const qlonglong value = kb.left(kb.indexOf(' ')).toLongLong(&ok);
    return ok ? value * 1024 : -1;
}

QByteArray fileText(const char* path) {
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The room a control group leaves: its limit less what it uses, for the group and each one it
// lies in (a parent's limit holds its children too), the tightest; -1 without a limit.
// `limitFile` and `usageFile` are cgroup v2's memory.max and memory.current, or v1's
// memory.limit_in_bytes and memory.usage_in_bytes.
std::int64_t controlGroupRoom(const QString& mountPoint, const QString& mountRoot, QString group,
                              const char* limitFile, const char* usageFile) {
    if (mountRoot != QLatin1String("/")) {
        if (!group.startsWith(mountRoot)) return -1;  // outside what is mounted here
        group = group.mid(mountRoot.size());
    }
    std::int64_t room = -1;
    QString folder = QDir::cleanPath(mountPoint + QLatin1Char('/') + group);
    for (;;) {
        const auto limit = parseBytes(fileText(qPrintable(folder + QLatin1Char('/') + limitFile)));
        const auto usage = parseBytes(fileText(qPrintable(folder + QLatin1Char('/') + usageFile)));
        if (limit && usage) {
            const std::int64_t left = std::max<std::int64_t>(0, *limit - *usage);
            room = room < 0 ? left : std::min(room, left);
        }
        if (folder.size() <= mountPoint.size()) break;
        folder = QFileInfo(folder).path();
    }
    return room;
}

}  // namespace

std::int64_t MemoryFigures::room() const {
    std::int64_t tightest = -1;
    for (const std::int64_t figure : {available, controlGroup, addressSpace})
        if (figure >= 0) tightest = tightest < 0 ? figure : std::min(tightest, figure);
    return tightest;
}

MemoryFigures currentMemoryFigures(int workers) {
    MemoryFigures figures;
    figures.available = memInfo(fileText("/proc/meminfo"), "MemAvailable");

    // Control groups, v2 and v1, where this process's groups are mounted.
    QString unified, memoryGroup;
    for (const QByteArray& line : fileText("/proc/self/cgroup").split('\n')) {
        const QList<QByteArray> parts = line.split(':');
        if (parts.size() < 3) continue;
        const QString path = QString::fromUtf8(line.mid(parts[0].size() + parts[1].size() + 2));
        if (parts[0] == "0" && parts[1].isEmpty()) unified = path;
        if (parts[1].split(',').contains("memory")) memoryGroup = path;
    }
    const auto tighter = [&figures](std::int64_t room) {
        if (room >= 0)
            figures.controlGroup =
                figures.controlGroup < 0 ? room : std::min(figures.controlGroup, room);
    };
    for (const QByteArray& line : fileText("/proc/self/mountinfo").split('\n')) {
        // id parent major:minor root mount-point options [optional...] - type source super
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 0 || dash + 3 >= fields.size()) continue;
        const QByteArray& type = fields[dash + 1];
        const QString root = QString::fromUtf8(fields[3]);
        const QString mountPoint = QString::fromUtf8(fields[4]);
        if (type == "cgroup2" && !unified.isEmpty())
            tighter(controlGroupRoom(mountPoint, root, unified, "memory.max", "memory.current"));
        else if (type == "cgroup" && !memoryGroup.isEmpty() &&
                 fields[dash + 3].split(',').contains("memory"))
            tighter(controlGroupRoom(mountPoint, root, memoryGroup, "memory.limit_in_bytes",
                                     "memory.usage_in_bytes"));
    }

    // The address-space limit (ulimit -v) less what is mapped already and what each worker
    // will map for itself (its stack and its own allocation arena, reserved whole).
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const std::int64_t mapped = memInfo(fileText("/proc/self/status"), "VmSize");
        constexpr std::int64_t kWorkerMapping = 72 * kMiB;
        figures.addressSpace = std::max<std::int64_t>(
            0, std::int64_t(std::min<rlim_t>(limit.rlim_cur, rlim_t(kSaturated))) -
                   std::max<std::int64_t>(0, mapped) - workers * kWorkerMapping);
    }
    return figures;
}

std::int64_t budgetFrom(const MemoryFigures& figures) {
    const std::int64_t room = figures.room();
    if (room < 0) return kUnlimitedBudget;
    // Estimates are estimates, and the program itself needs some: a share of the room, so that
    // a small container keeps a budget and a large host does not give away gigabytes.
    return std::min(kUnlimitedBudget, room - room / kMarginShare);
}

std::int64_t memoryBudget(int workers) {
    if (const char* forced = std::getenv("ORDELUX_MEMORY_BUDGET")) {
        if (const auto bytes = parseBytes(QByteArray(forced)))
            return std::min(kUnlimitedBudget, *bytes);
    }
    return budgetFrom(currentMemoryFigures(workers));
}

}  // namespace ordelux
