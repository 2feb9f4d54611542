// Setting the X11 root window's background through libxcb, and the picture it shows.
#include "desktops/x11_root.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "desktops/desktop_error.h"
#include "surface/surface.h"

namespace ordelux {

namespace {

// Composes one picture the size of the X root window, uploads it into a pixmap on the server and
// makes that the root's background. setRootWallpaper checks the files, then hands
// setRootBackground a callback, because the root's size is known only once the display is
// connected; the callback has rootPicture draw at that size. On the server the pixmap is filled
// first, then the last setter's leftovers are released, then the background and two properties are
// pointed at the new pixmap. Most requests go out unawaited, and requestsAccepted gathers their
// errors before the pixmap is made to outlive the connection.
struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// xcb allocates its replies with malloc, so they must be released with free and not with delete. A
// null reply is left alone by unique_ptr.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> owned(T* reply) {
    return Reply<T>(reply, &std::free);
}

// The 0 has the server create the atom if no program has used the name yet. XCB_ATOM_NONE
// therefore means that the request failed, not that the name is new.
xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
    const auto reply = owned(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The pixmap a root property names, or none.
xcb_pixmap_t pixmapIn(xcb_connection_t* c, xcb_window_t root, xcb_atom_t property) {
    // The property is read as one 32-bit unit. Another program may have written it, so type,
    // format and length are all checked before the value is taken as a pixmap id.
    if (property == XCB_ATOM_NONE) return XCB_NONE;
    const auto reply = owned(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, property, XCB_ATOM_PIXMAP, 0, 1), nullptr));
    if (!reply || reply->type != XCB_ATOM_PIXMAP || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) < 4)
        return XCB_NONE;
    return *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(reply.get()));
}

// The screen names its root visual by id alone; the masks and class are found by searching the
// visuals of every depth.
const xcb_visualtype_t* visualOf(const xcb_screen_t* screen) {
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem;
         xcb_depth_next(&depths))
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == screen->root_visual) return visuals.data;
    return nullptr;
}

// Depth and storage differ: a depth of 24 is commonly stored in 32 bits per pixel. 0 means the
// server lists no format for the depth, which the caller's test for 32 refuses.
int bitsPerPixel(const xcb_setup_t* setup, std::uint8_t depth) {
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
         xcb_format_next(&formats))
        if (formats.data->depth == depth) return formats.data->bits_per_pixel;
    return 0;
}

// After one round trip every error of the requests sent before has arrived.
Status requestsAccepted(xcb_connection_t* c) {
    // The reply itself is of no interest and is freed at once; waiting for it is what matters.
    owned(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        // Errors of unchecked requests arrive in the event queue with response type 0. Other
        // events are dropped, and the first error found is reported by its code.
        const bool isError = event->response_type == 0;
        const int code = isError ? reinterpret_cast<xcb_generic_error_t*>(event)->error_code : 0;
        std::free(event);
        if (isError) {
            Failure refused(DesktopError::RootRefused);
            refused.count = code;
            return Status::failure(refused);
        }
    }
    // A broken connection delivers no events, so an empty queue alone would look like success.
    if (xcb_connection_has_error(c)) return Status::failure(DesktopError::DisplayBroke);
    return Status::success();
}

Failure notReadBack(const QString& file) {
    Failure failure(DesktopError::CannotReadBack);
    failure.path = file;
    return failure;
}

}  // namespace

Result<DesktopApplied> setRootWallpaper(const ApplyRequest& request, DesktopKind) {
    using R = Result<DesktopApplied>;
    // Checked first, so that no picture is decoded where there is no X display to show it on.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return R::failure(DesktopError::NoDesktop);
    QImage wallpaper;
    if (request.screenFiles.isEmpty() && !wallpaper.load(request.file))
        return R::failure(notReadBack(request.file));
    // Decoded here just to find an unreadable file before the root is touched; rootPicture loads
    // each one again when it draws.
    for (const QString& file : request.screenFiles)
        if (QImage(file).isNull()) return R::failure(notReadBack(file));
    const Status set = setRootBackground(
        [&](QSize rootSize) { return rootPicture(wallpaper, rootSize, request); });
    if (!set.ok()) return R::failure(set.error);
    DesktopApplied applied;
    applied.way = WallpaperWay::X11Root;
    return R::success(applied);
}

QImage rootPicture(const QImage& wallpaper, QSize rootSize, const ApplyRequest& request) {
    Surface canvas(rootSize.width(), rootSize.height());
    // Whatever no picture covers, such as the space beside screens of unequal height, keeps this
    // colour.
    canvas.fillBox(0, 0, rootSize.width(), rootSize.height(), request.gapColour);
    if (request.screens.isEmpty()) {
        canvas.PaintPicture(wallpaper, 0, 0);
    } else if (request.span) {
        // The wallpaper spans all screens as one picture, so it starts at the top-left corner of
        // the box around them, which need not be 0,0.
        const QRect box = boundingBox(request.screens);
        canvas.PaintPicture(wallpaper, box.left(), box.top());
    } else if (!request.screenFiles.isEmpty()) {
        // Each screen its own picture, at its place and within its bounds.
        for (qsizetype i = 0; i < request.screens.size(); ++i) {
            const QRect& rect = request.screens[i].rect;
            const QImage picture = QImage(request.screenFiles.value(i));
            canvas.PaintPicture(picture.copy(QRect(QPoint(0, 0), rect.size())), rect.left(),
                                rect.top());
        }
    } else {
        // Each screen shows the wallpaper from its own top-left corner, within its own bounds.
        for (const ScreenArea& screen : request.screens) {
            // For a 1280x1024 screen at 1920,0 and a 1920x1080 wallpaper, shown is 1280x1024 at
            // 1920,0. It is never larger than the wallpaper, as QImage::copy would fill the part
            // beyond its edge with zero pixels.
            const QRect shown = screen.rect.intersected(
                QRect(QPoint(0, 0), wallpaper.size()).translated(screen.rect.topLeft()));
            if (shown.isEmpty()) continue;
            canvas.PaintPicture(wallpaper.copy(QRect(QPoint(0, 0), shown.size())), shown.left(),
                                shown.top());
        }
    }
    return canvas.Image();
}

Status setRootBackground(const std::function<QImage(QSize)>& composeForRoot) {
    int screenNumber = 0;
    Connection connection(xcb_connect(nullptr, &screenNumber));
    xcb_connection_t* c = connection.get();
    // xcb_connect returns an object even when it fails, so the error is asked for here; that
    // object too must be given to xcb_disconnect.
    if (xcb_connection_has_error(c)) return Status::failure(DesktopError::NoXDisplay);
    const xcb_setup_t* setup = xcb_get_setup(c);
    auto roots = xcb_setup_roots_iterator(setup);
    // The display string may choose a screen other than the first, so the iterator steps forward
    // to it. Running out of roots means the server has no screen of that number.
    for (int i = 0; i < screenNumber && roots.rem; ++i) xcb_screen_next(&roots);
    if (!roots.rem) return Status::failure(DesktopError::NoSuchXScreen);
    const xcb_screen_t* screen = roots.data;

    // Pictures are held as 0xAARRGGBB words; the root must take such words as they are.
    const xcb_visualtype_t* visual = visualOf(screen);
    // With these masks and 32 bits per pixel, a word 0x00RRGGBB is already a pixel of the root.
    // Any other layout is refused, not converted.
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || visual->red_mask != 0xff0000 ||
        visual->green_mask != 0xff00 || visual->blue_mask != 0xff ||
        (screen->root_depth != 24 && screen->root_depth != 32) ||
        bitsPerPixel(setup, screen->root_depth) != 32) {
        Failure format(DesktopError::RootColourFormat);
        format.count = screen->root_depth;
        return Status::failure(format);
    }

    const QSize size(screen->width_in_pixels, screen->height_in_pixels);
    QImage picture = composeForRoot(size).convertToFormat(QImage::Format_RGB32);
    // A picture that could not be allocated is null and has size 0x0, so this one comparison
    // catches it too.
    if (picture.size() != size) return Status::failure(DesktopError::NoMemoryForRoot);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        for (int y = 0; y < picture.height(); ++y) {
            // The server wants the most significant byte first, so the bytes of each word are
            // reversed: 0xff112233 becomes 0x332211ff.
            auto* row = reinterpret_cast<quint32*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) row[x] = __builtin_bswap32(row[x]);
        }

    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, std::uint16_t(size.width()),
                      std::uint16_t(size.height()));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // In bands that fit one request each: the length limit is in 4-byte units, less the header.
    const std::uint32_t rowBytes = std::uint32_t(size.width()) * 4;
    // At a limit of 65535 units this is 65535 * 4 - 64 = 262076 bytes. A root 1920 wide has rows
    // of 7680 bytes, so a band holds 34 rows, and 1080 rows take 32 bands, the last of 26.
    const std::uint32_t limit = xcb_get_maximum_request_length(c) * 4 - 64;
    const int bandRows = std::max(1, int(limit / rowBytes));
    for (int y = 0; y < size.height(); y += bandRows) {
        const int rows = std::min(bandRows, size.height() - y);
        // Several rows can be sent from one pointer because RGB32 scan lines are 4 bytes a pixel
        // and follow each other without padding.
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, std::uint16_t(size.width()),
                      std::uint16_t(rows), 0, std::int16_t(y), 0, screen->root_depth,
                      rowBytes * std::uint32_t(rows), picture.constScanLine(y));
    }
    xcb_free_gc(c, gc);

    const xcb_atom_t rootProperty = atomNamed(c, "_XROOTPMAP_ID");
    const xcb_atom_t setrootProperty = atomNamed(c, "ESETROOT_PMAP_ID");
    if (rootProperty == XCB_ATOM_NONE || setrootProperty == XCB_ATOM_NONE)
        return Status::failure(DesktopError::RootPropertiesRefused);
    // A previous setter that kept its pixmap names it in both; its resources go with it. A
    // pixmap named in one only belongs to a program still running, which frees it itself.
    const xcb_pixmap_t previous = pixmapIn(c, screen->root, rootProperty);
    // The kill request is a checked one, so its error is collected here. Otherwise it would reach
    // the event queue, and requestsAccepted would take a pixmap long gone for a failure of the new
    // background.
    if (previous != XCB_NONE && previous == pixmapIn(c, screen->root, setrootProperty))
        if (xcb_generic_error_t* error = xcb_request_check(c, xcb_kill_client_checked(c, previous)))
            std::free(error);  // already gone

    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
    // Width and height 0 mean up to the window's edges; clearing repaints the root with its new
    // background.
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    for (const xcb_atom_t property : {rootProperty, setrootProperty})
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, property, XCB_ATOM_PIXMAP, 32,
                            1, &pixmap);
    // Nothing is kept on the server unless every request went through.
    if (const Status sent = requestsAccepted(c); !sent.ok()) return sent;
    // The pixmap stays on the server after this connection closes.
    xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    // Asked once more, as the close-down request came after the first check and could itself be
    // refused.
    return requestsAccepted(c);
}

}  // namespace ordelux
