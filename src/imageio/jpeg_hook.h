// libjpeg's managers with the session they serve beside them, shared by the JPEG decoder and
// encoder: libjpeg hands each callback only its own structs.
#pragma once

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

namespace ordelux {

// A libjpeg manager (errors, source, destination, progress) and the session whose callbacks
// it calls.
template <typename Manager, typename Session>
struct JpegHook {
    Manager manager{};
    Session* session = nullptr;
};

// The session of a libjpeg object, found through its error manager, which every callback
// reaches: the error manager must be the session's JpegHook<jpeg_error_mgr, Session>.
template <typename Session>
Session* jpegSessionOf(j_common_ptr cinfo) {
    return reinterpret_cast<JpegHook<jpeg_error_mgr, Session>*>(cinfo->err)->session;
}

}  // namespace ordelux
