// The desktop's background programs (swaybg): started to keep running on their own, and told
// apart from whatever the system later gives their process id.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "core/result.h"

namespace ordelux {

// A process that is not ours to wait for: its id and when it started, so that an id the
// system has since given to another process is told apart.
struct DetachedProcess {
    qint64 pid = 0;
    qint64 startTime = 0;  // clock ticks since boot, as /proc tells it
};

// Starts a program in a session of its own, parented to the system rather than to this
// process, with standard input and outputs on /dev/null and no other descriptor of ours.
Result<DetachedProcess> startDetached(const QString& program, const QStringList& arguments);

// The start time of a running process, or none when it has ended (a zombie has ended).
std::optional<qint64> processStartTime(qint64 pid);

// Whether the process is still the one recorded and runs this program (by file name).
bool isSameProcess(const DetachedProcess& process, const QString& programName);

enum class Settling { Settled, Ended, StillBusy };
// Waits until a freshly started process has done its first work: it sleeps and has used no
// processor time for a while. A picture shown by a background client is drawn by then.
Settling waitUntilSettled(const DetachedProcess& process, int timeoutMs);

// Whether a process of this user with this program name (as the system shows it) runs.
bool programRuns(const QString& programName);

}  // namespace ordelux
