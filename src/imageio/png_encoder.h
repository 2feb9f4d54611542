// PNG files of opaque pictures, deflated in row bands on several threads into one zlib stream.
#pragma once

#include <QIODevice>
#include <QImage>

namespace ordelux {

// How a PNG is made. The file depends on the picture and these alone, never on the threads.
struct PngEncoding {
    // zlib's level: 2 costs far less time than its default of 6 for a few per cent more bytes
    // once each row is filtered.
    int level = 2;
    // Rows deflated as one band; 0: bands of about kPngBandBytes of pixels.
    int bandRows = 0;
    // Threads that deflate bands at once; 0: the processors this process may use.
    int threads = 0;
};

// The uncompressed bytes of pixels in one band when not told otherwise.
inline constexpr int kPngBandBytes = 256 * 1024;

// Writes the picture as an 8-bit RGB PNG (alpha dropped; the dots per metre kept as pHYs).
// Each row gets the filter that leaves the smallest sum of its bytes as signed values. Bands of
// rows are deflated apart, each primed with the 32 KiB of filtered data before it, flushed to a
// byte boundary and joined, with their Adler-32 sums combined: one standard zlib stream, as
// parallel gzip tools make. False when the device refused a write or memory ran out.
bool encodePng(const QImage& picture, QIODevice& device, const PngEncoding& encoding = {});

}  // namespace ordelux
