// Makes the HDR fixtures that no Debian tool writes: the colour tests' scene as PNG files, and a
// 10- or 12-bit HEIC with an nclx colour description (heif-enc 1.15 writes no colr box), made
// through libheif's own encoder API as a phone's camera does.
#include <libheif/heif.h>

#include <QCoreApplication>
#include <QImage>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "hdr_scene.h"

using namespace ordelux;

namespace {

// Two commands of one small tool, picked in main by the first argument. The scene command draws a
// scene through hdrScene or hdrSceneOf and saves it as an SDR and an HDR picture; the heic command
// reads such 16-bit samples and passes them through libheif into a HEIC, so a script runs them in
// that order with the samples file between them. The exit code is 2 for bad arguments, 1 for a
// failed read, encoding or write and 0 for success. The libheif handles sit in unique_ptrs, so an
// early return after an error frees them.
int usage() {
    std::fputs(
        "usage: hdr_fixture scene pq|hlg WIDTHxHEIGHT SDR.png SAMPLES.png [PICTURE]\n"
        "         the test scene (or PICTURE above the grey patches) as an sRGB PNG and as\n"
        "         16-bit PQ or HLG samples of the same light\n"
        "       hdr_fixture heic PRIMARIES/TRANSFER/MATRIX DEPTH[:CHROMA] SAMPLES.png OUT.heic\n"
        "         SAMPLES.png's samples as they stand in a HEIC of DEPTH bits (10 or 12) with\n"
        "         that nclx description, full range; CHROMA 420 (the default) or 444\n",
        stderr);
    return 2;
}

// True means an error, so calls can be chained with || and the chain stops at the first failure,
// whose step is named by `what`.
bool failed(const heif_error& error, const char* what) {
    if (error.code == heif_error_Ok) return false;
    std::fprintf(stderr, "hdr_fixture: %s: %s\n", what, error.message);
    return true;
}

int makeScene(const QStringList& args) {
    if (args.size() < 4 || args.size() > 5 || (args[0] != "pq" && args[0] != "hlg")) return usage();
    const QStringList sides = args[1].split('x');
    // value() gives an empty string for a missing side and toInt() gives 0 for text that is no
    // number, so "288" or "ax192" ends in the usage text below without an index out of range.
    const QSize size(sides.value(0).toInt(), sides.value(1).toInt());
    if (sides.size() != 2 || size.width() < 16 || size.height() < 16) return usage();
    const bool hlg = args[0] == "hlg";
    HdrScene scene;
    if (args.size() == 5) {
        const QImage picture(args[4]);
        if (picture.isNull()) {
            std::fprintf(stderr, "hdr_fixture: cannot read %s\n", qPrintable(args[4]));
            return 1;
        }
        // RGB32 carries no alpha, so the picture covers its part of the scene fully when it is
        // drawn.
        scene = hdrSceneOf(picture.convertToFormat(QImage::Format_RGB32), hlg, size);
    } else {
        scene = hdrScene(hlg, size);
    }
    // QImage::save takes the format from the file name's suffix; the samples keep their 16 bits
    // only in a format that has them, such as PNG.
    if (!scene.sdr.save(args[2]) || !scene.hdr.save(args[3])) {
        std::fprintf(stderr, "hdr_fixture: cannot write %s or %s\n", qPrintable(args[2]),
                     qPrintable(args[3]));
        return 1;
    }
    return 0;
}

int makeHeic(const QStringList& args) {
    if (args.size() != 4) return usage();
    const QStringList codes = args[0].split('/');
    const QStringList depthAndChroma = args[1].split(':');
    const int depth = depthAndChroma[0].toInt();
    // "12:444" gives depth 12 and chroma 444; a plain "10" has no second part and falls back to
    // 420.
    const QString chroma = depthAndChroma.value(1, "420");
    if (codes.size() != 3 || (depth != 10 && depth != 12) || (chroma != "420" && chroma != "444"))
        return usage();
    // 16 bits a channel, so that nothing is lost before the scaling to DEPTH. Converting a null
    // image gives a null image, which lets one check cover a failed read.
    const QImage samples = QImage(args[2]).convertToFormat(QImage::Format_RGBX64);
    if (samples.isNull()) {
        std::fprintf(stderr, "hdr_fixture: cannot read %s\n", qPrintable(args[2]));
        return 1;
    }
    const int width = samples.width(), height = samples.height();

    // Declared first and so destroyed last: the encoder and the image go before the context.
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                        heif_context_free);
    heif_encoder* rawEncoder = nullptr;
    if (failed(
            heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder),
            "no HEVC encoder in this libheif"))
        return 1;
    std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(rawEncoder,
                                                                           heif_encoder_release);
    if (failed(heif_encoder_set_lossy_quality(encoder.get(), 92), "quality") ||
        failed(heif_encoder_set_parameter(encoder.get(), "chroma", qPrintable(chroma)), "chroma"))
        return 1;

    heif_image* rawImage = nullptr;
    // Two bytes a component, interleaved, so a pixel takes six bytes in the plane filled below.
    if (failed(heif_image_create(width, height, heif_colorspace_RGB,
                                 heif_chroma_interleaved_RRGGBB_LE, &rawImage),
               "image"))
        return 1;
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    if (failed(heif_image_add_plane(image.get(), heif_channel_interleaved, width, height, depth),
               "plane"))
        return 1;
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    // The highest code of the depth: 1023 for 10 bits, 4095 for 12.
    const double top = (1 << depth) - 1;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgba64*>(samples.constScanLine(y));
        // Rows are stepped by libheif's stride, which may be more than 6 * width.
        uint8_t* out = plane + std::size_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            const quint16 words[3] = {line[x].red(), line[x].green(), line[x].blue()};
            for (int c = 0; c < 3; ++c) {
                // Rounds to the nearest code: at 10 bits the word 32768 gives 511.51, so 512,
                // stored as the bytes 0x00 0x02, and 65535 gives 1023.
                const auto v = uint16_t(std::lround(words[c] * top / 65535));
                out[6 * x + 2 * c] = uint8_t(v & 0xFF);  // little-endian, as the chroma says
                out[6 * x + 2 * c + 1] = uint8_t(v >> 8);
            }
        }
    }

    std::unique_ptr<heif_color_profile_nclx, decltype(&heif_nclx_color_profile_free)> nclx(
        heif_nclx_color_profile_alloc(), heif_nclx_color_profile_free);
    // The codes are those of the video standards: 9/16/9, say, means BT.2020 primaries, PQ and the
    // BT.2020 matrix. Primaries and transfer only label the samples; the loop above has already
    // stored them unconverted.
    if (failed(heif_nclx_color_profile_set_color_primaries(nclx.get(), codes[0].toUShort()),
               "primaries") ||
        failed(
            heif_nclx_color_profile_set_transfer_characteristics(nclx.get(), codes[1].toUShort()),
            "transfer") ||
        failed(heif_nclx_color_profile_set_matrix_coefficients(nclx.get(), codes[2].toUShort()),
               "matrix"))
        return 1;
    // The samples were scaled over 0 to `top`, with no codes kept back at either end.
    nclx->full_range_flag = 1;
    if (failed(heif_image_set_nclx_color_profile(image.get(), nclx.get()), "nclx")) return 1;

    // The same description for the encoder's RGB to YCbCr and for the colr box it writes.
    std::unique_ptr<heif_encoding_options, decltype(&heif_encoding_options_free)> options(
        heif_encoding_options_alloc(), heif_encoding_options_free);
    // A borrowed pointer: nclx is declared before options and so outlives them.
    options->output_nclx_profile = nclx.get();
    // On by default in libheif 1.15, and the reason heif-enc writes no colr box.
    options->macOS_compatibility_workaround_no_nclx_profile = 0;
    // Encoding puts the picture into the context and writing saves the context, so the file is
    // written only once encoding has succeeded.
    if (failed(heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(),
                                         nullptr),
               "encoding") ||
        failed(heif_context_write_to_file(context.get(), qPrintable(args[3])), "writing"))
        return 1;
    return 0;
}

}  // namespace

// libx265 3.5's 10- and 12-bit encoders keep one allocation to the end (Debian's heif-enc -b 10
// leaks it too): a leak of the library's, let through when this program runs under the sanitizers.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return usage();
    // Taking the command off the list makes both commands count their own arguments from 0; the
    // check for an empty list has to come first.
    const QString command = args.takeFirst();
    if (command == "scene") return makeScene(args);
    if (command == "heic") return makeHeic(args);
    return usage();
}
