// The folder --apply keeps its wallpaper in: made when missing, trusted only as the user's own.
#pragma once

#include <QString>

#include "core/result.h"

namespace ordelux {

// Makes the folder (for the user alone) when it is missing, then accepts it only when it
// belongs to the user and neither the group nor anyone else may write to it, as ssh accepts
// its own folder: nobody else can then have put a file or a link in it. The reason otherwise.
Status prepareDataFolder(const QString& folder);

}  // namespace ordelux
