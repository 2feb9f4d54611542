// The folder an applied wallpaper is kept in: made when missing, trusted only as the user's
// own; and folders made for written files.
#pragma once

#include <QString>

#include "core/result.h"

namespace ordelux {

// Makes the folder (for the user alone) when it is missing, then accepts it only when it
// belongs to the user and neither the group nor anyone else may write to it, as ssh accepts
// its own folder: nobody else can then have put a file or a link in it. The reason otherwise.
Status prepareDataFolder(const QString& folder);

// Makes a folder and those on its way (the last with these permissions less the umask); the
// reason when it cannot be made (SaveError::FolderNotMade, its path, with the system's reason
// as its cause).
Status makeFolder(const QString& folder, unsigned mode = 0777);

}  // namespace ordelux
