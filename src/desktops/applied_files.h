// Where an applied wallpaper is kept, under the user's data folder, and the earlier ones let go.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/result.h"
#include "desktops/desktop_request.h"

namespace ordelux {

// The format of the wallpaper both faces keep when they set it themselves: PNG keeps every pixel
// in a fraction of a BMP's space, and every desktop here reads it.
inline constexpr char kAppliedWallpaperFormat[] = "png";

// Where an applied wallpaper of this format is kept: under the user's data folder
// (XDG_DATA_HOME), where the desktop can still read it after a restart.
QString appliedWallpaperPath(const QByteArray& format);

// The file an applied wallpaper of this format is kept in when no -o names one: that path,
// with a new name for each change on a desktop that needs one.
QString appliedWallpaperFile(const QByteArray& format, DesktopKind desktop);

// The folder of the applied wallpapers (and of the lock that applies take).
QString appliedFolder();

// Whether the file is one of the applied folder's stamped names, which are never replaced.
bool isStampedAppliedFile(const QString& file);

// A name the desktop has not seen for a file written elsewhere (a -o name, perhaps replaced in
// place): a hard link in the applied folder, or a copy where no link can be made. The reason
// when neither can.
Result<QString> freshAppliedName(const QString& file);

// Removes the stamped files a desktop was given before under the applied folder (as recorded
// there, or left over from long ago), keeping `current`, whatever the desktop's lock screen
// still names, and the fresh files of applies still waiting for the lock; records `current`.
void removeEarlierAppliedFiles(const QStringList& current, DesktopKind desktop);

// Holds the lock that applies on this desktop take for their whole change, so that racing ones
// follow each other: flock on a file in the applied folder, let go with this object (or with
// the process).
class ApplyLock {
  public:
    ApplyLock() = default;
    ~ApplyLock();
    ApplyLock(const ApplyLock&) = delete;
    ApplyLock& operator=(const ApplyLock&) = delete;
    // Waits for the lock; the reason when its file cannot be opened.
    Status take();

  private:
    int fd_ = -1;
};

}  // namespace ordelux
