// Memory for decoded pictures: taken in one checked step, large ones in huge pages.
#include "surface/picture_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr qsizetype kLargeBytes = qsizetype(16) << 20;
constexpr std::size_t kHugePage = std::size_t(2) << 20;

struct Mapping {
    explicit Mapping(std::size_t bytes) : length(bytes) {
        address =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (address == MAP_FAILED) address = nullptr;
    }
    ~Mapping() {
        if (address) ::munmap(address, length);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    void* address = nullptr;
    std::size_t length = 0;
};

uchar* hugePageAligned(void* address) {
    return reinterpret_cast<uchar*>((reinterpret_cast<std::uintptr_t>(address) + kHugePage - 1) /
                                    kHugePage * kHugePage);
}

}  // namespace

// A large picture is taken in huge pages, and a helper thread maps them ahead of the decoder:
// touching 100 MB page by page costs a fifth of decoding a 24-megapixel JPEG, time the decoder
// need not wait for. Small pictures and other formats come from Qt's own allocation.
PictureMemory::PictureMemory(QSize size, QImage::Format format) {
    if (size.isEmpty()) return;
    const int bits = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype bytesPerLine = (qsizetype(size.width()) * bits + 31) / 32 * 4;
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(size.height());
    if (bits != 32 || qsizetype(bytes) < kLargeBytes) {
        image_ = imageInHugePages(size, format);  // null when the memory is not there
        return;
    }
    auto mapping = std::make_shared<Mapping>(bytes + kHugePage);
    if (!mapping->address) return;
    uchar* start = hugePageAligned(mapping->address);
#ifdef MADV_HUGEPAGE
    ::madvise(start, bytes, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    // From the top down, as decoders write; older kernels refuse, and pages come on use.
    try {
        pager_ = std::thread([mapping, start, bytes] {
            constexpr std::size_t kChunk = 8 * kHugePage;
            for (std::size_t at = 0; at < bytes; at += kChunk)
                if (::madvise(start + at, std::min(kChunk, bytes - at), MADV_POPULATE_WRITE) != 0)
                    break;
        });
    } catch (const std::system_error&) {
        // No thread to spare: the pages come as the decoder touches them.
    }
#endif
    // The picture owns a share of the mapping, the helper another: it lives until both end.
    image_ = QImage(
        start, size.width(), size.height(), bytesPerLine, format,
        [](void* share) { delete static_cast<std::shared_ptr<Mapping>*>(share); },
        new std::shared_ptr<Mapping>(std::move(mapping)));
}

PictureMemory::~PictureMemory() {
    if (pager_.joinable()) pager_.join();
}

QImage imageInHugePages(QSize size, QImage::Format format) {
    if (size.isEmpty()) return {};
    const int bits = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype bytesPerLine = (qsizetype(size.width()) * bits + 31) / 32 * 4;
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(size.height());
    if (bits != 32 || bytes < kHugePage) return QImage(size, format);
    auto* mapping = new Mapping(bytes + kHugePage);
    if (!mapping->address) {
        delete mapping;
        return {};
    }
    uchar* start = hugePageAligned(mapping->address);
#ifdef MADV_HUGEPAGE
    ::madvise(start, bytes, MADV_HUGEPAGE);
#endif
    return QImage(
        start, size.width(), size.height(), bytesPerLine, format,
        [](void* owned) { delete static_cast<Mapping*>(owned); }, mapping);
}

bool pictureFitsInMemory(QSize size, QImage::Format format) {
    return !QImage(size, format).isNull();
}
