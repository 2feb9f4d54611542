// The processors this process may use, from its affinity mask and its control group's CPU quota.
#include "core/usable_cpus.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

namespace ordelux {

namespace {

// Arrives at one processor count by starting from the affinity mask, or the hardware's figure when
// the mask can't be read, and lowering it to the tightest CPU quota found. The quota search splits
// the text of /proc/self/cgroup into lines, turns each relevant group path into a chain of
// folders, and parses the quota files in them. A file that can't be opened reads as empty text,
// which the parsers turn into "no limit", so absent files need no handling of their own. The
// result is worked out once and then remembered.
std::string fileText(const std::string& path) {
    std::ifstream file(path);
    if (!file) return {};
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The result is a view into the caller's characters, so it must not outlive them.
std::string_view trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// The whole trimmed text has to be one number: empty text, "12x" and values beyond 64 bits all
// give nothing. A minus sign is accepted, so "-1" comes through as -1 and wholeCpus() treats it as
// no limit.
std::optional<std::int64_t> number(std::string_view text) {
    text = trimmed(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int> wholeCpus(std::int64_t quota, std::int64_t period) {
    if (quota <= 0 || period <= 0) return std::nullopt;
    // Rounds up: 150000 over 100000 gives 249999 / 100000 = 2. The clamp comes before the cast, so
    // the value fits an int.
    return int(std::clamp<std::int64_t>((quota + period - 1) / period, 1, 1 << 20));
}

// The folder and its parents up to the mount, deepest first: a quota anywhere above applies.
std::vector<std::string> selfAndParents(const std::string& mount, std::string_view group) {
    std::vector<std::string> folders;
    std::string path(trimmed(group));
    while (!path.empty() && path.back() == '/') path.pop_back();
    // "/a/b" gives mount/a/b, mount/a and then the mount itself; a group of "/" was stripped to
    // empty above and gives the mount alone.
    for (;;) {
        folders.push_back(mount + path);
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos || path.empty()) break;
        path.erase(slash);
    }
    return folders;
}

}  // namespace

std::optional<int> cpusOfCpuMax(std::string_view cpuMax) {
    cpuMax = trimmed(cpuMax);
    const std::size_t space = cpuMax.find(' ');
    // With no space, the position is npos and the quota is the whole text.
    const std::string_view quota = cpuMax.substr(0, space);
    if (quota == "max") return std::nullopt;
    const auto q = number(quota);
    // The period may be left out; the kernel's default is 100 ms.
    const auto p = space == std::string_view::npos ? std::optional<std::int64_t>(100000)
                                                   : number(cpuMax.substr(space + 1));
    if (!q || !p) return std::nullopt;
    return wholeCpus(*q, *p);
}

std::optional<int> cpusOfCfsQuota(std::string_view quota, std::string_view period) {
    const auto q = number(quota);
    const auto p = number(period);
    if (!q || !p) return std::nullopt;
    return wholeCpus(*q, *p);
}

std::optional<int> cgroupCpuLimit(std::string_view procSelfCgroup, const std::string& mount) {
    std::optional<int> tightest;
    // An absent limit leaves the tightest one as it is, so the order of the folders doesn't
    // matter.
    const auto take = [&](std::optional<int> limit) {
        if (limit && (!tightest || *limit < *tightest)) tightest = limit;
    };
    std::istringstream lines{std::string(procSelfCgroup)};
    for (std::string line; std::getline(lines, line);) {
        // "hierarchy:controllers:path"; v2 is "0::path", v1 lists "cpu" among its controllers.
        const std::size_t first = line.find(':');
        // Passes npos on when there is no first colon, as npos + 1 would wrap to 0 and search from
        // the start.
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string_view group = std::string_view(line).substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            for (const std::string& folder : selfAndParents(mount, group))
                take(cpusOfCpuMax(fileText(folder + "/cpu.max")));
            continue;
        }
        std::istringstream names(controllers);
        bool hasCpu = false;
        // Whole names are compared, so "cpuset" or "cpuacct" alone doesn't count as "cpu".
        for (std::string name; std::getline(names, name, ',');) hasCpu = hasCpu || name == "cpu";
        if (!hasCpu) continue;
        // A v1 hierarchy is mounted under the name of its controllers ("cpu,cpuacct") or "cpu".
        for (const std::string& base : {mount + "/" + controllers, mount + "/cpu"}) {
            // If "cpu" is the only controller, both bases are the same folder; reading it twice
            // can't change a minimum.
            for (const std::string& folder : selfAndParents(base, group))
                take(cpusOfCfsQuota(fileText(folder + "/cpu.cfs_quota_us"),
                                    fileText(folder + "/cpu.cfs_period_us")));
        }
    }
    return tightest;
}

int affinityCpus() {
    // The mask grows past the 1024 processors of a plain cpu_set_t on machines that have more.
    for (int size = 1024; size <= 1 << 16; size *= 2) {
        cpu_set_t* set = CPU_ALLOC(size);
        if (set == nullptr) return 0;
        const std::size_t bytes = CPU_ALLOC_SIZE(size);
        CPU_ZERO_S(bytes, set);
        const int got = sched_getaffinity(0, bytes, set);
        const int count = got == 0 ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (got == 0) return count;
        // EINVAL means the mask is smaller than the kernel's, so the size is doubled and tried
        // again; another error would not be cured by more room.
        if (errno != EINVAL) return 0;
    }
    return 0;
}

int countUsableCpus() {
    int cpus = affinityCpus();
    // hardware_concurrency() may return 0 when the figure is unknown, hence the floor of 1.
    if (cpus <= 0) cpus = int(std::max(1u, std::thread::hardware_concurrency()));
    if (const auto limit = cgroupCpuLimit(fileText("/proc/self/cgroup"), "/sys/fs/cgroup"))
        cpus = std::min(cpus, *limit);
    return std::max(1, cpus);
}

int usableCpus() {
    // Initialised once even if several threads ask first together; later changes to the mask or
    // quota are not seen here.
    static const int cpus = countUsableCpus();
    return cpus;
}

}  // namespace ordelux
