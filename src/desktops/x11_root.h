// The X11 root window's background, set the way root-window setters agree on.
#pragma once

#include <QImage>
#include <QSize>
#include <functional>

#include "core/result.h"

namespace ordelux {

// Makes a pixmap of the root window's size from the picture composeForRoot gives for that
// size, makes it the root window's background and names it in _XROOTPMAP_ID and
// ESETROOT_PMAP_ID, so that compositors and terminals find it. The pixmap outlives this
// process; the previous setter's pixmap, when both properties name it, is freed.
Status setRootBackground(const std::function<QImage(QSize)>& composeForRoot);

}  // namespace ordelux
