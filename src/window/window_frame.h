// What the window asks of the window manager for its frame.
#pragma once

class QWindow;

// Asks for a title bar and a resizable border without a system menu and without minimise,
// maximise and close buttons, in the Motif hints that X11 window managers read (Qt writes only
// their functions). Elsewhere Qt's window flags are all there is, and nothing is done.
void askForFrameWithoutButtons(QWindow* window);
