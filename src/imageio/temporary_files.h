// The writer's temporary files: made under a lock held for their whole life, recorded while they
// exist so that a run ended by a signal leaves none behind, and what a run killed outright left
// swept by the next run that writes into the folder.
#pragma once

#include <QByteArray>
#include <QString>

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

// A new temporary file of a name of its own in the folder, readable as the user's umask allows
// and open for writing (fd, or the system's error). It is held by a lock of its open file
// (F_OFD_SETLK) for as long as `fd`, or a copy of it, stays open: a sweep never takes it.
struct NewTemporary {
    int fd = -1;
    QByteArray name;
    int error = 0;
};
NewTemporary createTemporary(int folder);

enum class SweepWhen {
    OncePerRun,  // a folder already swept by this run is not read again (a batch's thousands)
    Now,         // read again (the window, which saves for as long as it is open)
};

// Removes what runs of this program killed outright (SIGKILL, a power cut) left in the folder:
// this user's temporary files of our name that no writer holds any more. Nothing else is taken:
// not a link, a folder or another user's file (even by root), not a file a live writer holds.
// On a network file system, whose locks may not reach the writers of other machines, a file is
// taken only once it was last written more than an hour ago as well.
void sweepLeftovers(int folder, SweepWhen when = SweepWhen::OncePerRun);
// The same for a folder by its path; a folder that cannot be opened is left.
void sweepLeftovers(const QString& folder, SweepWhen when = SweepWhen::OncePerRun);

}  // namespace ordelux
