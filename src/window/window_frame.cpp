// What the window asks of the window manager for its frame.
#include "window/window_frame.h"

#include <QtGui/qguiapplication_platform.h>
#include <dlfcn.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace ordelux {

namespace {

// The Motif window manager hints, as the property _MOTIF_WM_HINTS holds them.
struct MotifHints {
    // Says which of the fields below count; a field whose bit is unset is ignored.
    std::uint32_t flags;
    std::uint32_t functions;
    std::uint32_t decorations;
    std::int32_t inputMode;
    std::uint32_t status;
};
constexpr std::uint32_t kHintsFunctions = 1u << 0;
constexpr std::uint32_t kHintsDecorations = 1u << 1;
constexpr std::uint32_t kFunctionResize = 1u << 1;
constexpr std::uint32_t kFunctionMove = 1u << 2;
constexpr std::uint32_t kDecorationBorder = 1u << 1;
constexpr std::uint32_t kDecorationResizeHandles = 1u << 2;
constexpr std::uint32_t kDecorationTitle = 1u << 3;

// The few functions of libxcb used here, from the copy that Qt's X11 platform plugin has loaded:
// the program links no X library of its own and runs without one on other platforms.
struct XcbFunctions {
    decltype(&xcb_intern_atom) internAtom = nullptr;
    decltype(&xcb_intern_atom_reply) internAtomReply = nullptr;
    decltype(&xcb_change_property) changeProperty = nullptr;
    decltype(&xcb_flush) flush = nullptr;
    bool complete() const { return internAtom && internAtomReply && changeProperty && flush; }
};
// Looked up on the first call and kept for the whole run, a failed lookup included.
const XcbFunctions& xcb() {
    static const XcbFunctions functions = [] {
        XcbFunctions found;
        // RTLD_NOLOAD gives a handle only if the library is already in the process. The handle is
        // never closed, so the function pointers stay valid.
        void* library = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
        if (!library) return found;
        // A symbol that is not found leaves its pointer null, which complete() reports.
        const auto take = [library](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                ::dlsym(library, name));
        };
        take(found.internAtom, "xcb_intern_atom");
        take(found.internAtomReply, "xcb_intern_atom_reply");
        take(found.changeProperty, "xcb_change_property");
        take(found.flush, "xcb_flush");
        return found;
    }();
    return functions;
}

// Null means there is no X11 to talk to, and callers then do nothing. The platform is tested
// first, so the lookup in xcb() is not made, and its failure not kept, on another platform. The
// connection stays Qt's.
xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !xcb().complete())
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Waits for the server's answer, a round trip. The 0 asks for the atom to be created if the name
// is new; the reply is the caller's to free.
xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb().internAtomReply(
        connection, xcb().internAtom(connection, 0, std::uint16_t(std::strlen(name)), name),
        nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

}  // namespace

// Must run before the window is mapped, as Form1::showEvent does. Without a window or X11 it does
// nothing.
void askForFrameWithoutButtons(QWindow* window) {
    xcb_connection_t* connection = x11Connection();
    if (!window || !connection) return;
    const xcb_atom_t atom = atomNamed(connection, "_MOTIF_WM_HINTS");
    if (atom == XCB_ATOM_NONE) return;
    // Moving and resizing only: the window itself changes its state and ends the program.
    const MotifHints hints{kHintsFunctions | kHintsDecorations, kFunctionMove | kFunctionResize,
                           kDecorationBorder | kDecorationResizeHandles | kDecorationTitle, 0, 0};
    // The property's type is the same atom as its name. With format 32 the length counts four-byte
    // items: five fields are 20 bytes, so 5.
    xcb().changeProperty(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), atom,
                         atom, 32, sizeof hints / 4, &hints);
    // Requests are only queued until a flush sends them.
    xcb().flush(connection);
}

// Called for every native event, so the cheap tests come first.
bool isFrameExtentsChange(const QByteArray& eventType, void* message) {
    if (eventType != "xcb_generic_event_t" || !message) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client: 0x9c masked gives 0x1c, still a property
    // change.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    // Asked for once, to spare a round trip per event.
    static const xcb_atom_t extents = [] {
        xcb_connection_t* connection = x11Connection();
        return connection ? atomNamed(connection, "_NET_FRAME_EXTENTS") : xcb_atom_t(XCB_ATOM_NONE);
    }();
    return extents != XCB_ATOM_NONE &&
           reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == extents;
}

}  // namespace ordelux
