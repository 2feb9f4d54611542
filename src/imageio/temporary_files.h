// The writer's temporary files: recorded while they exist, so that a run ended by a signal
// leaves none behind, and the stale ones of a run that was killed outright cleared later.
#pragma once

#include <QByteArray>

namespace ordelux {

// From now on SIGTERM, SIGINT and SIGHUP first remove every recorded temporary file, then end
// the program as the signal would have. A signal ignored when this is called stays ignored.
void removeTemporariesOnSignals();

// The name of a temporary file in a folder, recorded for as long as this lives. `folder` must
// stay open as long. The signal handler reads the record without a lock.
class RecordedTemporary {
  public:
    RecordedTemporary(int folder, const QByteArray& name);
    ~RecordedTemporary();
    RecordedTemporary(const RecordedTemporary&) = delete;
    RecordedTemporary& operator=(const RecordedTemporary&) = delete;

  private:
    int slot_ = -1;
};

// The name of a temporary file of this program: ".ordelux-" 16 hex digits ".tmp".
bool isTemporaryName(const char* name);

// Removes this user's temporary files of this program in the folder that were last written
// more than an hour ago: what a run killed outright (SIGKILL, a power cut) left. Each folder
// is swept once a run, however many files are written into it.
void sweepStaleTemporaries(int folder);

}  // namespace ordelux
