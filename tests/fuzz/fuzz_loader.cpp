// The loader under a fuzzer: any bytes in, a picture or a reason out, never a crash.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "imageio/picture_header.h"
#include "imageio/picture_loader.h"

using namespace ordelux;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // The last byte also picks a shrink factor, so that scaled decoding is walked too.
    PictureLoadOptions options;
    options.scaleDenominator = size > 0 ? 1 << (data[size - 1] & 3) : 1;
    // And whether the load is held to what its own header declares, as a batch holds it, so
    // that the ceilings' refusals are walked too.
    if (size > 0 && (data[size - 1] & 4)) options.admittedSize = pictureHeaderOf(bytes).size;
    options.warn = [](PictureWarning) {};  // the warning path is walked too
    const Result<QImage> loaded = decodePicture(bytes, options);
    // A success is always a whole opaque picture.
    if (loaded.ok() && (loaded.value.isNull() || loaded.value.format() != QImage::Format_RGB32))
        std::abort();
    return 0;
}
