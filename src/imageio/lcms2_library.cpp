// lcms2, opened the first time a picture's colours need it.
#include "imageio/lcms2_library.h"

namespace ordelux {

void Lcms2Functions::open(CodecTable<Lcms2Functions>& table) {
    ORDELUX_CODEC_OPEN(table, ORDELUX_LIBLCMS2_SONAME, ORDELUX_LCMS2_FUNCTIONS)
}

const CodecTable<Lcms2Functions>& lcms2Table() { return codecTable<Lcms2Functions>(); }

}  // namespace ordelux
