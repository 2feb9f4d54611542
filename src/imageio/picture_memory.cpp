// Memory for decoded pictures: taken in one checked step, large ones in huge pages.
#include "imageio/picture_memory.h"

#include <sys/mman.h>

#include <QColorSpace>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace ordelux {

namespace {

constexpr qsizetype kLargeBytes = qsizetype(16) << 20;
constexpr std::size_t kHugePage = std::size_t(2) << 20;
// The helper maps this much at a time, and stays up to twice as far ahead of a decoder that
// says how far it has written: ahead enough that the decoder never waits for a page.
constexpr std::size_t kPagingChunk = 8 * kHugePage;
constexpr std::size_t kPagingLead = 2 * kPagingChunk;

// The bytes rounded up to whole huge pages: a picture's last, partly used huge page is asked
// for too, or its tail (up to 2 MB, a quarter of a 1920 x 1080 canvas) comes in 4 KB pages, a
// page fault each.
std::size_t wholeHugePages(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// An anonymous mapping with room for `bytes` from a huge-page boundary on, the kernel asked to
// back it with huge pages. `start` is null when the memory could not be had.
struct Mapping {
    explicit Mapping(std::size_t bytes) : length(wholeHugePages(bytes) + kHugePage) {
        address =
            ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (address == MAP_FAILED) {
            address = nullptr;
            return;
        }
        start = reinterpret_cast<uchar*>(
            (reinterpret_cast<std::uintptr_t>(address) + kHugePage - 1) / kHugePage * kHugePage);
#ifdef MADV_HUGEPAGE
        ::madvise(start, wholeHugePages(bytes), MADV_HUGEPAGE);
#endif
    }
    ~Mapping() {
        if (address) ::munmap(address, length);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    void* address = nullptr;
    std::size_t length = 0;
    uchar* start = nullptr;
};

struct Layout {
    int bits;
    qsizetype bytesPerLine;
    std::size_t bytes;
};
Layout layoutOf(QSize size, QImage::Format format) {
    const int bits = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype bytesPerLine = (qsizetype(size.width()) * bits + 31) / 32 * 4;
    return {bits, bytesPerLine, std::size_t(bytesPerLine) * std::size_t(size.height())};
}

// A picture over the mapping, holding a share of it: the mapping lives until every share ends.
QImage imageOver(const std::shared_ptr<Mapping>& mapping, QSize size, QImage::Format format,
                 qsizetype bytesPerLine) {
    return QImage(
        mapping->start, size.width(), size.height(), bytesPerLine, format,
        [](void* share) { delete static_cast<std::shared_ptr<Mapping>*>(share); },
        new std::shared_ptr<Mapping>(mapping));
}

}  // namespace

// A large picture is taken in huge pages, and a helper thread maps them ahead of the decoder:
// touching 100 MB page by page costs a fifth of decoding a 24-megapixel JPEG, time the decoder
// need not wait for. Small pictures and other formats come from Qt's own allocation.
PictureMemory::PictureMemory(QSize size, QImage::Format format, Paging paging) {
    if (size.isEmpty()) return;
    const Layout layout = layoutOf(size, format);
    if (paging == Paging::BehindTheRows) pageLimit_.store(kPagingLead);
    if (layout.bits != 32 || qsizetype(layout.bytes) < kLargeBytes) {
        image_ = imageInHugePages(size, format);  // null when the memory is not there
        return;
    }
    const auto mapping = std::make_shared<Mapping>(layout.bytes);
    if (!mapping->start) return;
#ifdef MADV_POPULATE_WRITE
    // From the top down, as decoders write; older kernels refuse, and pages come on use. The
    // helper holds a share of the mapping, as the picture may end before it does.
    try {
        pager_ = std::thread(
            [mapping, bytes = layout.bytes, stop = &stopPaging_, limit = &pageLimit_] {
                for (std::size_t at = 0; at < bytes && !stop->load(std::memory_order_relaxed);
                     at += kPagingChunk) {
                    // Waits while the decoder is too far behind; stopPaging lifts the limit.
                    for (std::size_t allowed = limit->load(); at >= allowed;
                         allowed = limit->load())
                        limit->wait(allowed);
                    if (stop->load(std::memory_order_relaxed) ||
                        ::madvise(mapping->start + at, std::min(kPagingChunk, bytes - at),
                                  MADV_POPULATE_WRITE) != 0)
                        break;
                }
            });
    } catch (const std::system_error&) {
        // No thread to spare: the pages come as the decoder touches them.
    }
#endif
    image_ = imageOver(mapping, size, format, layout.bytesPerLine);
}

void PictureMemory::stopPaging() {
    stopPaging_.store(true, std::memory_order_relaxed);
    pageLimit_.store(SIZE_MAX);
    pageLimit_.notify_all();
}

void PictureMemory::rowsWritten(int rows) {
    if (image_.isNull()) return;
    const std::size_t written =
        rows >= image_.height() ? SIZE_MAX
                                : std::size_t(std::max(0, rows)) * std::size_t(image_.bytesPerLine()) +
                                      kPagingLead;
    if (written <= pageLimit_.load(std::memory_order_relaxed)) return;
    pageLimit_.store(written);
    pageLimit_.notify_all();
}

// The decoder is done, whole or not: a picture refused after its first rows leaves the rest of
// its memory unmapped instead of waiting for all of it to be mapped.
PictureMemory::~PictureMemory() {
    stopPaging();
    if (pager_.joinable()) pager_.join();
}

QImage imageInHugePages(QSize size, QImage::Format format) {
    if (size.isEmpty()) return {};
    const Layout layout = layoutOf(size, format);
    if (layout.bits != 32 || layout.bytes < kHugePage) return QImage(size, format);
    const auto mapping = std::make_shared<Mapping>(layout.bytes);
    if (!mapping->start) return {};
    return imageOver(mapping, size, format, layout.bytesPerLine);
}

QImage copyInHugePages(const QImage& picture, const QRect& part) {
    const QRect inside = part & picture.rect();
    if (picture.depth() != 32 || inside != part || part.isEmpty()) return picture.copy(part);
    QImage copy = imageInHugePages(part.size(), picture.format());
    if (copy.isNull()) return {};
    const std::size_t rowBytes = std::size_t(part.width()) * 4;
    for (int y = 0; y < part.height(); ++y)
        std::memcpy(copy.scanLine(y),
                    picture.constScanLine(part.top() + y) + qsizetype(part.left()) * 4, rowBytes);
    // What QImage::copy keeps besides the pixels.
    copy.setDotsPerMeterX(picture.dotsPerMeterX());
    copy.setDotsPerMeterY(picture.dotsPerMeterY());
    copy.setDevicePixelRatio(picture.devicePixelRatio());
    copy.setColorSpace(picture.colorSpace());
    for (const QString& key : picture.textKeys()) copy.setText(key, picture.text(key));
    return copy;
}

QImage sharedPart(const QImage& picture, const QRect& part) {
    auto* keeper = new QImage(picture);
    const uchar* origin = keeper->constScanLine(part.top()) + qsizetype(part.left()) * 4;
    QImage shared(
        origin, part.width(), part.height(), keeper->bytesPerLine(), keeper->format(),
        [](void* held) { delete static_cast<QImage*>(held); }, keeper);
    shared.setDotsPerMeterX(picture.dotsPerMeterX());
    shared.setDotsPerMeterY(picture.dotsPerMeterY());
    return shared;
}

bool pictureFitsInMemory(QSize size, QImage::Format format) {
    return !QImage(size, format).isNull();
}

}  // namespace ordelux
