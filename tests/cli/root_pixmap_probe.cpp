// Reads the X11 root pixmap properties, whether the pixmap they name is alive, and its pixels.
//   root_pixmap_probe ids          prints the pixmaps _XROOTPMAP_ID and ESETROOT_PMAP_ID name
//   root_pixmap_probe alive ID     exits 0 and prints WxH when the pixmap exists
//   root_pixmap_probe dump OUT     writes the pixmap _XROOTPMAP_ID names as a binary PPM
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Asks the X server about the root window's pixmap. main fills these two variables before anything
// else, as propertyPixmap relies on both. "ids" ends after reading the properties; "alive" and
// "dump" first ask for the pixmap's geometry, which shows whether it exists and how large it is.
// The exit code is 1 when the pixmap or one of its rows cannot be read, and 2 for a wrong call, a
// failed connection or an output file that does not open.
xcb_connection_t* c;
xcb_screen_t* screen;

std::uint32_t propertyPixmap(const char* name) {
    // The 1 asks only for an existing atom, so the probe does not create the name it looks for.
    auto* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, std::uint16_t(std::strlen(name)), name), nullptr);
    if (!atom || atom->atom == XCB_ATOM_NONE) return 0;
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_PIXMAP, 0, 1), nullptr);
    std::free(atom);
    std::uint32_t id = 0;
    // Anything but a single 32-bit pixmap id counts as no pixmap and gives 0.
    if (reply && reply->type == XCB_ATOM_PIXMAP && xcb_get_property_value_length(reply) == 4)
        id = *static_cast<std::uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return id;
}

}  // namespace

int main(int argc, char** argv) {
    int number = 0;
    c = xcb_connect(nullptr, &number);
    if (xcb_connection_has_error(c) || argc < 2) return 2;
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The display name chooses the screen: ":0.1" gives number 1 and one step along the list.
    for (int i = 0; i < number; ++i) xcb_screen_next(&roots);
    screen = roots.data;
    const std::string command = argv[1];
    if (command == "ids") {
        std::printf("0x%x 0x%x\n", propertyPixmap("_XROOTPMAP_ID"),
                    propertyPixmap("ESETROOT_PMAP_ID"));
        return 0;
    }
    // Base 0 reads the "0x" form that "ids" prints as well as plain decimals.
    const std::uint32_t id = command == "alive" && argc > 2
                                 ? std::uint32_t(std::strtoul(argv[2], nullptr, 0))
                                 : propertyPixmap("_XROOTPMAP_ID");
    xcb_generic_error_t* error = nullptr;
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), &error);
    if (!geometry) {
        // The error came back through the pointer and belongs to the caller; freeing null is
        // harmless.
        std::free(error);
        return 1;
    }
    const int width = geometry->width, height = geometry->height;
    std::free(geometry);
    if (command == "alive") {
        std::printf("%dx%d\n", width, height);
        return 0;
    }
    if (command != "dump" || argc < 3) return 2;
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) return 2;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    for (int y = 0; y < height; ++y) {
        // One row for each request keeps every reply small, however tall the pixmap is.
        auto* row =
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, std::int16_t(y),
                                              std::uint16_t(width), 1, ~0u),
                                nullptr);
        if (!row) return 1;
        const std::uint8_t* data = xcb_get_image_data(row);
        for (int x = 0; x < width; ++x) {
            // Expects four bytes a dot, blue first: 10 20 30 00 is written as 30 20 10.
            const std::uint8_t rgb[3] = {data[x * 4 + 2], data[x * 4 + 1], data[x * 4]};
            std::fwrite(rgb, 1, 3, out);
        }
        std::free(row);
    }
    std::fclose(out);
    xcb_disconnect(c);
    return 0;
}
