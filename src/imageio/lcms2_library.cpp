// lcms2, opened the first time a picture's colours need it.
#include "imageio/lcms2_library.h"

namespace ordelux {

const CodecTable<Lcms2Functions>& lcms2Table() {
    static const CodecTable<Lcms2Functions> table = [] {
        CodecTable<Lcms2Functions> loaded;
        ORDELUX_CODEC_OPEN(loaded, ORDELUX_LIBLCMS2_SONAME, ORDELUX_LCMS2_FUNCTIONS)
        return loaded;
    }();
    return table;
}

}  // namespace ordelux
