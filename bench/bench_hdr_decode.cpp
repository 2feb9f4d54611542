// An HDR photo's load (PQ, tone-mapped) against the same picture's SDR load, in AVIF, JPEG XL
// and 16-bit PNG: the same samples, told apart only by what the file says of their colours.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include <zlib.h>

#include "bench_loads.h"
#include "core/usable_cpus.h"
#include "imageio/picture_loader.h"

using namespace ordelux;

namespace {

// A photo-sized picture of smooth light with some detail, as 16-bit samples.
QImage samples(int width, int height) {
    // Sixteen bits a channel, so that the PNG saved from it holds 16-bit samples; each pixel is
    // one QRgba64, which the cast of the scan line relies on.
    QImage picture(width, height, QImage::Format_RGBX64);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgba64*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            const double detail = 0.04 * std::sin(x * 0.37) * std::cos(y * 0.23);
            // The clamp comes before the scaling, since a value outside 0 to 1 would not fit a
            // quint16; 0.5 becomes 32767.5 and rounds to 32768.
            const auto word = [](double s) {
                return quint16(std::lround(std::clamp(s, 0.0, 1.0) * 65535));
            };
            line[x] = QRgba64::fromRgba64(word(0.2 + 0.5 * u + detail), word(0.3 + 0.4 * v),
                                          word(0.25 + 0.5 * u * v - detail), 65535);
        }
    }
    return picture;
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& body) {
    // A PNG chunk is length, type, body and CRC, both numbers big-endian. The length counts the
    // body alone: a body of 4 bytes gives length 4 and a chunk of 16 bytes.
    QByteArray chunk(4, 0);
    qToBigEndian<quint32>(quint32(body.size()), chunk.data());
    chunk += type + body;
    // The CRC covers the type and the body, but not the length.
    const QByteArray covered = type + body;
    QByteArray crc(4, 0);
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(covered.constData()),
                                        uInt(covered.size()))),
                          crc.data());
    return chunk + crc;
}


}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int width = argc > 1 ? std::atoi(argv[1]) : 4032;
    const int height = argc > 2 ? std::atoi(argv[2]) : 3024;
    // A third argument names a folder to write the files into and leave there, for a profiler.
    QTemporaryDir dir;
    const QString f = argc > 3 ? QString::fromLocal8Bit(argv[3]) : dir.path();
    if (argc > 3 && !QDir().mkpath(f)) return 1;
    if (!samples(width, height).save(f + "/samples.png")) return 1;
    QFile plain(f + "/samples.png");
    if (!plain.open(QIODevice::ReadOnly)) return 1;
    QByteArray png = plain.readAll();
    // The signature takes 8 bytes and the IHDR chunk 25 (4 length, 4 type, 13 body, 4 CRC), so the
    // new chunk starts at byte 33, ahead of the pixel data as cICP must be. The explicit length of
    // 4 keeps the body whole past its zero byte.
    png.insert(8 + 25, pngChunk("cICP", QByteArray("\x09\x10\x00\x01", 4)));
    QFile hdrFile(f + "/pq.png");
    if (!hdrFile.open(QIODevice::WriteOnly) || hdrFile.write(png) != png.size()) return 1;
    // hdrFile lives until main ends, so it is closed here to get its buffered bytes written before
    // pq.png is loaded.
    hdrFile.close();
    const QStringList avif{"avifenc", "-s", "9", "-j", "all", "-d", "10", "samples.png"};
    const QStringList jxl{"cjxl", "samples.png", "-d", "1", "-x"};
    // Each command extends a copy of the shared options, and runs inside the folder, so the file
    // names stay relative. The first failure skips the rest.
    if (!runTool(f, QStringList(avif) << "--cicp" << "9/16/9" << "pq.avif") ||
        !runTool(f, QStringList(avif) << "--cicp" << "1/13/1" << "sdr.avif") ||
        !runTool(f, QStringList(jxl) << "color_space=RGB_D65_202_Rel_PeQ" << "pq.jxl") ||
        !runTool(f, QStringList(jxl) << "color_space=RGB_D65_SRG_Rel_SRG" << "sdr.jxl")) {
        std::fprintf(stderr, "avifenc or cjxl failed\n");
        return 1;
    }
    std::printf("%dx%d, %d processors usable; ratio = HDR load / SDR load of the same samples\n",
                width, height, usableCpus());
    const struct {
        const char* name;
        const char* hdr;
        const char* sdr;
    } cases[] = {{"AVIF 10-bit, PQ vs sRGB", "pq.avif", "sdr.avif"},
                 {"JPEG XL lossy, PQ vs sRGB", "pq.jxl", "sdr.jxl"},
                 {"PNG 16-bit, cICP PQ vs none", "pq.png", "samples.png"}};
    for (const auto& c : cases) {
        const auto [hdr, sdr] = loadMs(f + '/' + c.hdr, f + '/' + c.sdr);
        std::printf("%-30s HDR %7.1f ms  SDR %7.1f ms  ratio %.2f (goal <= 1.2)\n", c.name, hdr,
                    sdr, hdr / sdr);
    }
    return 0;
}
