// A file put at a path only once it is complete: written beside the old one, synced, renamed
// over it; links followed by the kernel's rule for shared folders, and nothing but an ordinary
// file ever replaced.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "core/result.h"
#include "imageio/temporary_files.h"

namespace ordelux {

// How a file already at the name is met.
enum class AtTheName {
    Replace,         // replaced by the new one
    ReplaceOwnOnly,  // replaced only when it belongs to the runner
    Keep,            // kept: the new file is put in only while the name is free (nameTaken)
};

// One replacement of the file at a path. Made, it has found where the path leads and made the
// temporary file there, or failed saying why (nothing changed); written through fd(), it is put
// in place by commit(). Given up (destroyed uncommitted), it leaves the folder as it was.
//
// Symbolic links are followed as the kernel's protection of shared folders allows them (in a
// sticky folder that anyone may write to, only the runner's own links and those of the folder's
// owner); a link to nothing is never followed into a new file. A folder, a device, a pipe or a
// socket at the path is refused and left as it is; so is a file without write permission.
// Before the temporary file is made, what killed runs left in the folder is swept (once a run).
class AtomicReplace {
  public:
    AtomicReplace(const QString& path, AtTheName atTheName);
    ~AtomicReplace();
    AtomicReplace(const AtomicReplace&) = delete;
    AtomicReplace& operator=(const AtomicReplace&) = delete;

    // Why no file can be written there; none while it can.
    const Failure& failure() const { return failure_; }
    // Whether it failed because AtTheName::Keep found the name taken (before or at commit).
    bool nameTaken() const { return nameTaken_; }
    // The temporary file, open for writing, while there is no failure.
    int fd() const { return fd_; }

    // The written file synced to the disk (with the old file's permissions) and put at the name;
    // after a failure, the old file is as it was and the temporary file gone.
    Status commit();

  private:
    Status giveUp(Failure why);

    AtTheName atTheName_;
    Failure failure_;
    bool nameTaken_ = false;
    int folder_ = -1;  // held open while the replacement lives
    QByteArray name_;
    bool exists_ = false;
    unsigned existingMode_ = 0;
    int fd_ = -1;
    int lockHolder_ = -1;  // a second descriptor of the temporary file: its lock outlives fd_
    QByteArray temporaryName_;
    std::optional<RecordedTemporary> record_;  // removed by a signal that ends the run
};

}  // namespace ordelux
