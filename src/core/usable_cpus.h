// How many processors this process may use: the one figure every pool of threads is sized by.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ordelux {

// The processors this process may run on, at least 1: those of its affinity mask (taskset,
// a container's cpuset), lowered to a CPU quota of its control group rounded up (a container
// given two CPUs' worth of time gets two threads, not one a core of the machine). Read once;
// every pool of threads sizes itself from this.
int usableCpus();

// The same, read now rather than remembered.
int countUsableCpus();

// The processors of the calling thread's affinity mask; 0 when the system does not say.
int affinityCpus();

// A CPU quota as whole processors, rounded up: a cgroup v2 "cpu.max" text ("max 100000",
// "150000 100000"), or nothing when there is no limit or the text is not one.
std::optional<int> cpusOfCpuMax(std::string_view cpuMax);

// A cgroup v1 quota ("cpu.cfs_quota_us" and "cpu.cfs_period_us"); -1 is no limit.
std::optional<int> cpusOfCfsQuota(std::string_view quota, std::string_view period);

// The tightest CPU quota over the control group of this process and its parents, given the text
// of /proc/self/cgroup and where the cgroup file systems are mounted ("/sys/fs/cgroup").
std::optional<int> cgroupCpuLimit(std::string_view procSelfCgroup, const std::string& mount);

}  // namespace ordelux
