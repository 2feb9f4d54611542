// PNG files deflated in row bands on several threads, joined into one standard zlib stream.
#include "imageio/encoders/png_encoder.h"

#include <emmintrin.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "core/row_bands.h"
#include "core/usable_cpus.h"
#include "imageio/byte_order.h"

namespace ordelux {

namespace {

constexpr int kWindowBytes = 32 * 1024;  // deflate's window: what a band is primed with
// Runs look back one byte at most; a row is more than enough to prime them.
constexpr int kRunPrimeBytes = 258;
constexpr int kBytesPerPixel = 3;

bool writeAll(QIODevice& device, const void* data, qint64 bytes) {
    return device.write(static_cast<const char*>(data), bytes) == bytes;
}

bool writeChunk(QIODevice& device, const char* type, const std::uint8_t* data, std::uint32_t size) {
    std::uint8_t head[8];
    putBe32(head, size);
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    if (size > 0) crc = crc32(crc, data, size);  // no data: crc32 would start afresh
    std::uint8_t tail[4];
    putBe32(tail, std::uint32_t(crc));
    return writeAll(device, head, 8) && writeAll(device, data, size) && writeAll(device, tail, 4);
}

// One row of an RGB32 picture as R, G, B bytes.
void rgbRow(const QImage& picture, int y, std::uint8_t* out) {
    const auto* from = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0, width = picture.width(); x < width; ++x) {
        out[3 * x] = std::uint8_t(qRed(from[x]));
        out[3 * x + 1] = std::uint8_t(qGreen(from[x]));
        out[3 * x + 2] = std::uint8_t(qBlue(from[x]));
    }
}

int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// Sum of the bytes as signed values, the usual measure of how well a filtered row will deflate.
std::uint32_t score(const std::uint8_t* row, int bytes) {
    std::uint32_t sum = 0;
    for (int i = 0; i < bytes; ++i) sum += std::uint32_t(std::abs(int(std::int8_t(row[i]))));
    return sum;
}

// |x| of 16 signed bytes, as unsigned bytes (-128 gives 128).
inline __m128i absBytes(__m128i x) { return _mm_min_epu8(x, _mm_sub_epi8(_mm_setzero_si128(), x)); }

// Adds the sum of the 16 bytes' magnitudes to the two 64-bit halves of `sum`.
inline __m128i addMagnitudes(__m128i sum, __m128i filtered) {
    return _mm_add_epi64(sum, _mm_sad_epu8(absBytes(filtered), _mm_setzero_si128()));
}

std::uint32_t total(__m128i sum) {
    return std::uint32_t(_mm_cvtsi128_si32(sum)) +
           std::uint32_t(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sum, sum)));
}

// The Paeth predictor of eight samples at 16 bits: left a, above b, upper left c.
inline __m128i paethOf(__m128i a, __m128i b, __m128i c) {
    const __m128i zero = _mm_setzero_si128();
    const auto magnitude = [&](__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(zero, x)); };
    const __m128i pa = magnitude(_mm_sub_epi16(b, c));  // |p - a| with p = a + b - c
    const __m128i pb = magnitude(_mm_sub_epi16(a, c));
    const __m128i pc = magnitude(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));
    // a where pa <= pb and pa <= pc; else b where pb <= pc; else c.
    const __m128i takeA = _mm_andnot_si128(
        _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc)), _mm_set1_epi16(-1));
    const __m128i takeB = _mm_andnot_si128(_mm_cmpgt_epi16(pb, pc), _mm_set1_epi16(-1));
    const __m128i bOrC = _mm_or_si128(_mm_and_si128(takeB, b), _mm_andnot_si128(takeB, c));
    return _mm_or_si128(_mm_and_si128(takeA, a), _mm_andnot_si128(takeA, bOrC));
}

// The five filters of a row; each candidate in its own buffer of 1 + rowBytes, its type first.
// The encoder knows every unfiltered byte, so no filter depends on its own output: 16 bytes at
// a time for all five, then the sums that choose one.
struct RowFilter {
    explicit RowFilter(int rowBytes) : rowBytes(rowBytes), candidates(5 * (rowBytes + 1)) {}

    // The filtered row (type byte first) of `row` under `above` (zeros above the first row).
    const std::uint8_t* filter(const std::uint8_t* row, const std::uint8_t* above) {
        const int n = rowBytes, bpp = kBytesPerPixel;
        std::uint8_t* none = &candidates[0];
        std::uint8_t* sub = none + n + 1;
        std::uint8_t* up = sub + n + 1;
        std::uint8_t* average = up + n + 1;
        std::uint8_t* paethRow = average + n + 1;
        none[0] = 0, sub[0] = 1, up[0] = 2, average[0] = 3, paethRow[0] = 4;
        std::memcpy(none + 1, row, std::size_t(n));
        std::uint32_t sums[5] = {};
        for (int i = 0; i < bpp && i < n; ++i) {  // no left neighbour: it counts as zero
            sub[1 + i] = row[i];
            up[1 + i] = std::uint8_t(row[i] - above[i]);
            average[1 + i] = std::uint8_t(row[i] - (above[i] >> 1));
            paethRow[1 + i] = std::uint8_t(row[i] - above[i]);
        }
        const auto scalar = [&](int i) {
            sub[1 + i] = std::uint8_t(row[i] - row[i - bpp]);
            up[1 + i] = std::uint8_t(row[i] - above[i]);
            average[1 + i] = std::uint8_t(row[i] - ((row[i - bpp] + above[i]) >> 1));
            paethRow[1 + i] = std::uint8_t(row[i] - paeth(row[i - bpp], above[i], above[i - bpp]));
        };
        const __m128i zero = _mm_setzero_si128();
        const __m128i one = _mm_set1_epi8(1);
        __m128i sSub = zero, sUp = zero, sAverage = zero, sPaeth = zero;
        int i = bpp;
        for (; i + 16 <= n; i += 16) {
            const auto load = [](const std::uint8_t* at) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            };
            const auto store = [](std::uint8_t* at, __m128i v) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
            };
            const __m128i x = load(row + i), a = load(row + i - bpp);
            const __m128i b = load(above + i), c = load(above + i - bpp);
            const __m128i fSub = _mm_sub_epi8(x, a);
            const __m128i fUp = _mm_sub_epi8(x, b);
            // The floor of (a + b) / 2: the rounded-up average less the odd bit.
            const __m128i mean =
                _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
            const __m128i fAverage = _mm_sub_epi8(x, mean);
            const __m128i predicted =
                _mm_packus_epi16(paethOf(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero),
                                         _mm_unpacklo_epi8(c, zero)),
                                 paethOf(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero),
                                         _mm_unpackhi_epi8(c, zero)));
            const __m128i fPaeth = _mm_sub_epi8(x, predicted);
            store(sub + 1 + i, fSub);
            store(up + 1 + i, fUp);
            store(average + 1 + i, fAverage);
            store(paethRow + 1 + i, fPaeth);
            sSub = addMagnitudes(sSub, fSub);
            sUp = addMagnitudes(sUp, fUp);
            sAverage = addMagnitudes(sAverage, fAverage);
            sPaeth = addMagnitudes(sPaeth, fPaeth);
        }
        for (; i < n; ++i) scalar(i);
        sums[1] = total(sSub);
        sums[2] = total(sUp);
        sums[3] = total(sAverage);
        sums[4] = total(sPaeth);
        // What the vector loop left: the first pixel's bytes and the tail.
        const int vectorEnd = bpp + (std::max(0, n - bpp) / 16) * 16;
        const auto addRange = [&](int from, int to) {
            sums[1] += score(sub + 1 + from, to - from);
            sums[2] += score(up + 1 + from, to - from);
            sums[3] += score(average + 1 + from, to - from);
            sums[4] += score(paethRow + 1 + from, to - from);
        };
        addRange(0, std::min(bpp, n));
        if (vectorEnd < n) addRange(vectorEnd, n);
        sums[0] = score(none + 1, n);
        int best = 0;
        for (int f = 1; f < 5; ++f)
            if (sums[f] < sums[best]) best = f;
        return none + std::size_t(best) * std::size_t(n + 1);
    }

    int rowBytes;
    std::vector<std::uint8_t> candidates;
};

// A band's piece of the file: an IDAT chunk with room for its length and type before the data,
// and for the zlib header (first band), the Adler-32 (last band) and the chunk's CRC after.
struct Band {
    std::vector<std::uint8_t> chunk;
    std::size_t dataBytes = 0;  // deflated bytes, with the zlib header in the first band
    uLong crc = 0;              // of the chunk's type and data so far
    uLong adler = 1;            // of the band's filtered rows alone
    uLong filteredBytes = 0;
    bool done = false;
    bool failed = false;
};

class BandDeflater {
  public:
    BandDeflater(const QImage& picture, const PngEncoding& encoding)
        : picture_(picture),
          rowBytes_(picture.width() * kBytesPerPixel),
          level_(encoding.level),
          primeBytes_(encoding.runsOnly ? kRunPrimeBytes : kWindowBytes),
          filter_(rowBytes_) {
        std::memset(&stream_, 0, sizeof stream_);
        ready_ = deflateInit2(&stream_, level_, Z_DEFLATED, -15, 9,
                              encoding.runsOnly ? Z_RLE : Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~BandDeflater() {
        if (ready_) deflateEnd(&stream_);
    }
    BandDeflater(const BandDeflater&) = delete;
    BandDeflater& operator=(const BandDeflater&) = delete;

    // Deflates rows [from, to): the last band finishes the stream, the others flush it to a byte
    // boundary so that the next band's deflate data can follow.
    void run(int from, int to, bool first, bool last, Band& band) {
        if (!ready_ || deflateReset(&stream_) != Z_OK) {
            band.failed = true;
            return;
        }
        const std::size_t filteredRow = std::size_t(rowBytes_) + 1;
        // Rows before the band whose filtered bytes fill the window, to prime it.
        const int primeRows = std::min(from, int((primeBytes_ + filteredRow - 1) / filteredRow));
        const int start = from - primeRows;
        const std::size_t rows = std::size_t(to - start);
        filtered_.resize(rows * filteredRow);
        rgb_[0].resize(std::size_t(rowBytes_));
        rgb_[1].resize(std::size_t(rowBytes_));
        if (start == 0) {
            std::fill(rgb_[1].begin(), rgb_[1].end(), 0);
        } else {
            rgbRow(picture_, start - 1, rgb_[1].data());
        }
        for (int y = start; y < to; ++y) {
            std::vector<std::uint8_t>& row = rgb_[(y - start) & 1];
            const std::vector<std::uint8_t>& above = rgb_[((y - start) & 1) ^ 1];
            rgbRow(picture_, y, row.data());
            std::memcpy(&filtered_[std::size_t(y - start) * filteredRow],
                        filter_.filter(row.data(), above.data()), filteredRow);
        }
        const std::size_t primeBytes = std::size_t(primeRows) * filteredRow;
        if (primeBytes > 0) {
            const std::size_t window = std::min<std::size_t>(primeBytes, std::size_t(primeBytes_));
            if (deflateSetDictionary(&stream_, &filtered_[primeBytes - window], uInt(window)) !=
                Z_OK) {
                band.failed = true;
                return;
            }
        }
        const std::uint8_t* input = filtered_.data() + primeBytes;
        const uLong inputBytes = uLong(filtered_.size() - primeBytes);
        band.filteredBytes = inputBytes;
        band.adler = adler32_z(adler32(0, nullptr, 0), input, inputBytes);

        const std::size_t header = first ? 2 : 0;
        const std::size_t trailer = last ? 4 : 0;
        // The bound, and the few bytes of the empty stored block a flush ends with.
        const std::size_t room = deflateBound(&stream_, inputBytes) + 16;
        band.chunk.resize(8 + header + room + trailer + 4);
        std::uint8_t* data = band.chunk.data() + 8;
        if (first) {
            data[0] = 0x78;               // deflate, a window of 32 KiB
            data[1] = levelFlag(level_);  // the header's check bits make it a multiple of 31
        }
        stream_.next_in = const_cast<Bytef*>(input);
        stream_.avail_in = uInt(inputBytes);
        stream_.next_out = data + header;
        stream_.avail_out = uInt(room);
        const int result = deflate(&stream_, last ? Z_FINISH : Z_SYNC_FLUSH);
        if ((last && result != Z_STREAM_END) || (!last && result != Z_OK) ||
            stream_.avail_in != 0) {
            band.failed = true;
            return;
        }
        band.dataBytes = header + (room - stream_.avail_out);
        std::memcpy(band.chunk.data() + 4, "IDAT", 4);
        band.crc = crc32(crc32(0, band.chunk.data() + 4, 4), data, uInt(band.dataBytes));
    }

    static int levelFlag(int level) {
        // FLEVEL (informative only) with FCHECK so that 0x78 * 256 + flag is a multiple of 31.
        if (level <= 1) return 0x01;
        if (level <= 5) return 0x5E;
        if (level == 6 || level < 0) return 0x9C;
        return 0xDA;
    }

  private:
    const QImage& picture_;
    int rowBytes_;
    int level_;
    int primeBytes_;
    RowFilter filter_;
    z_stream stream_;
    bool ready_ = false;
    std::vector<std::uint8_t> filtered_;
    std::vector<std::uint8_t> rgb_[2];
};

}  // namespace

bool encodePng(const QImage& source, QIODevice& device, const PngEncoding& encoding) {
    if (source.isNull()) return false;
    const QImage picture =
        source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
            ? source
            : source.convertToFormat(QImage::Format_RGB32);
    if (picture.isNull()) return false;
    const int width = picture.width();
    const int height = picture.height();
    const std::int64_t rowBytes = std::int64_t(width) * kBytesPerPixel;
    // Bands of whole rows, never beyond what one deflate call may take.
    const int bandRows = std::clamp<std::int64_t>(
        encoding.bandRows > 0 ? encoding.bandRows : kPngBandBytes / rowBytes, 1,
        std::max<std::int64_t>(1, (std::int64_t(1) << 30) / (rowBytes + 1)));
    const int bandCount = int((height + std::int64_t(bandRows) - 1) / bandRows);
    const int threads =
        std::clamp(encoding.threads > 0 ? encoding.threads : bandThreads(), 1, bandCount);

    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::uint8_t header[13];
    putBe32(header, std::uint32_t(width));
    putBe32(header + 4, std::uint32_t(height));
    header[8] = 8;   // bits a channel
    header[9] = 2;   // RGB
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filtering
    header[12] = 0;  // not interlaced
    if (!writeAll(device, signature, 8) || !writeChunk(device, "IHDR", header, 13)) return false;
    const int across = encoding.dotsPerMeter > 0 ? encoding.dotsPerMeter : picture.dotsPerMeterX();
    const int down = encoding.dotsPerMeter > 0 ? encoding.dotsPerMeter : picture.dotsPerMeterY();
    if (across > 0 && down > 0) {
        std::uint8_t physical[9];
        putBe32(physical, std::uint32_t(across));
        putBe32(physical + 4, std::uint32_t(down));
        physical[8] = 1;  // the unit is the metre
        if (!writeChunk(device, "pHYs", physical, 9)) return false;
    }

    std::vector<Band> bands;
    try {
        bands.resize(std::size_t(bandCount));
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::atomic<int> nextBand{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable finished;
    const auto deflateBands = [&] {
        try {
            BandDeflater deflater(picture, encoding);
            for (int b; !stop && (b = nextBand++) < bandCount;) {
                Band& band = bands[std::size_t(b)];
                try {
                    deflater.run(b * bandRows, std::min(height, (b + 1) * bandRows), b == 0,
                                 b == bandCount - 1, band);
                } catch (const std::bad_alloc&) {
                    band.failed = true;
                }
                {
                    std::lock_guard lock(mutex);
                    band.done = true;
                }
                finished.notify_all();
            }
        } catch (const std::bad_alloc&) {
            stop = true;
            finished.notify_all();
        }
    };
    // Helpers on the kept threads, as many as are free; the bands are taken all the same.
    BandTasks helpers(threads - 1, [&](int) { deflateBands(); });
    // This thread deflates too and then writes the bands in order as they are done, freeing each.
    deflateBands();
    bool ok = true;
    uLong adler = 1;
    for (int b = 0; b < bandCount && ok; ++b) {
        Band& band = bands[std::size_t(b)];
        {
            std::unique_lock lock(mutex);
            finished.wait(lock, [&] { return band.done || stop; });
        }
        if (!band.done || band.failed) {
            ok = false;
            break;
        }
        adler =
            b == 0 ? band.adler : adler32_combine(adler, band.adler, z_off_t(band.filteredBytes));
        std::uint8_t* data = band.chunk.data() + 8;
        std::size_t bytes = band.dataBytes;
        if (b == bandCount - 1) {
            putBe32(data + bytes, std::uint32_t(adler));
            band.crc = crc32(band.crc, data + bytes, 4);
            bytes += 4;
        }
        putBe32(band.chunk.data(), std::uint32_t(bytes));
        putBe32(data + bytes, std::uint32_t(band.crc));
        ok = writeAll(device, band.chunk.data(), qint64(bytes + 12));
        std::vector<std::uint8_t>().swap(band.chunk);
    }
    stop = true;
    helpers.wait();
    return ok && writeChunk(device, "IEND", nullptr, 0);
}

}  // namespace ordelux
