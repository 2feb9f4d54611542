// PNG files of opaque pictures, deflated in row bands on several threads into one zlib stream.
#pragma once

#include <QIODevice>
#include <QImage>

namespace ordelux {

// How a PNG is made. The file depends on the picture and these alone, never on the threads.
struct PngEncoding {
    // zlib's level. Once each row is filtered, 1 makes smaller files of photos than the default
    // of 6 in half the time (wider searches find matches that cost more bits than they save).
    int level = 1;
    // Rows deflated as one band; 0: bands of about kPngBandBytes of pixels.
    int bandRows = 0;
    // Threads that deflate bands at once; 0: bandThreads(), the share of this thread's work.
    int threads = 0;
    // Deflate as runs of one byte only (zlib's RLE) rather than searching for repeated strings:
    // a resampled photo's file is about a tenth larger (still a fifth smaller than libvips'
    // unfiltered level 6) for a third of the time.
    bool runsOnly = true;
    // The resolution written as pHYs; 0: the picture's own.
    int dotsPerMeter = 0;
};

// The uncompressed bytes of pixels in one band when not told otherwise.
inline constexpr int kPngBandBytes = 128 * 1024;

// Writes the picture as an 8-bit RGB PNG (alpha dropped; the dots per metre written as pHYs).
// Each row gets the filter that leaves the smallest sum of its bytes as signed values. Bands of
// rows are deflated apart, each primed with the filtered data before it (deflate's window of 32
// KiB; a row for runs), flushed to a byte boundary and joined, with their Adler-32 sums combined:
// one standard zlib stream, as parallel gzip tools make. False when the device refused a write or
// memory ran out.
bool encodePng(const QImage& picture, QIODevice& device, const PngEncoding& encoding = {});

}  // namespace ordelux
