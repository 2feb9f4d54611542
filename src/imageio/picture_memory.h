// Memory for decoded pictures: taken in one checked step, large ones in huge pages.
#pragma once

#include <QImage>
#include <QSize>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

namespace ordelux {

// Room for a picture of a given size and format, for a decoder to fill. The picture is null
// when the memory could not be had; nothing is ever returned half made.
class PictureMemory {
  public:
    // How far the helper maps a large picture's pages: all of them from the start, or only a
    // little past the rows the decoder has written (rowsWritten), so that a decoding that stops
    // early on damaged data has not had the whole picture mapped and zeroed for nothing.
    enum class Paging { Ahead, BehindTheRows };
    PictureMemory(QSize size, QImage::Format format, Paging paging = Paging::Ahead);
    ~PictureMemory();
    PictureMemory(const PictureMemory&) = delete;
    PictureMemory& operator=(const PictureMemory&) = delete;

    QImage& image() { return image_; }
    bool ok() const { return !image_.isNull(); }
    // No more of the memory is mapped ahead: the decoding failed, and its decoders are still
    // to be waited for before the memory can go.
    void stopPaging();
    // The rows from the top the decoder has written (all of them: map on to the end), for
    // Paging::BehindTheRows.
    void rowsWritten(int rows);

  private:
    QImage image_;
    std::atomic<bool> stopPaging_{false};
    std::atomic<std::size_t> pageLimit_{SIZE_MAX};  // the bytes from the top the helper may map
    std::thread pager_;
};

// A picture of 32 bits a pixel and at least a huge page (2 MB) taken in huge pages, its pixels
// not yet set: a handful of page faults instead of one per 4 KB, which on a wallpaper-sized
// picture costs more than the work done on it. Others come from Qt. Null without the memory.
QImage imageInHugePages(QSize size, QImage::Format format);

// A part of a picture as a picture of its own, as QImage::copy makes it, a large one of 32
// bits a pixel in huge pages: a copy of 25 MB otherwise costs 6,000 page faults. Null without
// the memory.
QImage copyInHugePages(const QImage& picture, const QRect& part);

// A part inside a picture of 32 bits a pixel as a picture over the same pixels, holding the
// picture: read-only, so a write to it copies the part first and never reaches the picture.
QImage sharedPart(const QImage& picture, const QRect& part);

// Whether a picture of this size and format could be had in memory now; it is given back at
// once. Tells a decoder that failed for want of memory from one that failed on its data.
bool pictureFitsInMemory(QSize size, QImage::Format format);

}  // namespace ordelux
