// The codec libraries of the rarer formats, opened the first time a picture of theirs is read.
#include "imageio/codec_library.h"

#include <dlfcn.h>

#include "imageio/picture_reasons.h"

namespace ordelux {

namespace {

// dlerror's text: it is kept per thread, so it is read at once, on the thread that failed.
QString dynamicLinkerError(const char* fallback) {
    const char* message = dlerror();
    return QString::fromLocal8Bit(message ? message : fallback);
}

}  // namespace

CodecLibrary::CodecLibrary(const char* soname) {
    dlerror();  // clear a stale message
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) failure_ = dynamicLinkerError(soname);
}

void* CodecLibrary::lookUp(const char* name) {
    if (!handle_) return nullptr;
    dlerror();
    void* function = dlsym(handle_, name);
    // A function the library lacks (an older release of it) fails the load like a missing one.
    if (!function && failure_.isEmpty()) failure_ = dynamicLinkerError(name);
    return function;
}

Failure codecLibraryMissing(const QString& why) { return reason::systemError(why); }

}  // namespace ordelux
