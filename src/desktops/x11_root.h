// The X11 root window's background, set the way root-window setters agree on.
#pragma once

#include <QImage>
#include <QSize>
#include <functional>

#include "core/result.h"
#include "desktops/desktop_request.h"

namespace ordelux {

// The wallpaper as the root window's background, in a bare X11 session: each screen's picture
// (or the one for all, or the spanned one) at its place, the gap colour between.
Result<DesktopApplied> setRootWallpaper(const ApplyRequest& request, DesktopKind desktop);

// The picture the root window of this size shows: the wallpaper on every screen at its place
// (or once over all of them when spanned), the gap colour between.
QImage rootPicture(const QImage& wallpaper, QSize rootSize, const ApplyRequest& request);

// Makes a pixmap of the root window's size from the picture composeForRoot gives for that
// size, makes it the root window's background and names it in _XROOTPMAP_ID and
// ESETROOT_PMAP_ID, so that compositors and terminals find it. The pixmap outlives this
// process; the previous setter's pixmap, when both properties name it, is freed.
Status setRootBackground(const std::function<QImage(QSize)>& composeForRoot);

}  // namespace ordelux
