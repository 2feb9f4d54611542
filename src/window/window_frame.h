// What the window asks of the window manager for its frame.
#pragma once

class QByteArray;
class QWindow;

namespace ordelux {

// Asks for a title bar and a resizable border without a system menu and without minimise,
// maximise and close buttons, in the Motif hints that X11 window managers read (Qt writes only
// their functions). Elsewhere Qt's window flags are all there is, and nothing is done.
void askForFrameWithoutButtons(QWindow* window);

// Whether a native event of a window says that the window manager has told the size of the
// frame it put around it (on X11, _NET_FRAME_EXTENTS changed).
bool isFrameExtentsChange(const QByteArray& eventType, void* message);

}  // namespace ordelux
