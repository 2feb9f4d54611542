// The encoders' way into a file: whole blocks, runs of them in one write, zeros left as holes.
#include "imageio/file_write_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ordelux {

namespace {

bool onlyZeros(const char* bytes, qint64 count) {
    static const char zeros[4096] = {};
    return std::memcmp(bytes, zeros, std::size_t(count)) == 0;
}

}  // namespace

FileWriteDevice::FileWriteDevice(int fd) : fd_(fd) {
    static_assert(kBlock == 4096, "the block of zeros compared against");
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool FileWriteDevice::finish() {
    if (error_ != 0) return false;
    if (staged_ > 0 && !onlyZeros(stage_, staged_) && !writeAt(stage_, staged_, placed_))
        return false;
    const qint64 length = placed_ + staged_;
    staged_ = 0;
    placed_ = length;
    if (::lseek(fd_, 0, SEEK_END) != length && ::ftruncate(fd_, length) != 0) {
        error_ = errno;
        return false;
    }
    return true;
}

qint64 FileWriteDevice::writeData(const char* data, qint64 size) {
    if (size <= 0) return 0;  // (the encoders may write nothing, from no buffer)
    qint64 at = 0;
    // A block begun by an earlier piece is completed first.
    if (staged_ > 0) {
        at = std::min(size, kBlock - staged_);
        std::memcpy(stage_ + staged_, data, std::size_t(at));
        staged_ += at;
        if (staged_ < kBlock) return size;
        if (!placeBlocks(stage_, kBlock)) return -1;
        staged_ = 0;
    }
    const qint64 whole = (size - at) / kBlock * kBlock;
    if (!placeBlocks(data + at, whole)) return -1;
    at += whole;
    if (size > at) std::memcpy(stage_, data + at, std::size_t(size - at));
    staged_ = size - at;
    return size;
}

// Whole blocks at the file's next place: each run of blocks with data in one write, the blocks
// of zeros skipped.
bool FileWriteDevice::placeBlocks(const char* bytes, qint64 count) {
    for (qint64 at = 0; at < count;) {
        if (onlyZeros(bytes + at, kBlock)) {
            at += kBlock;
            placed_ += kBlock;
            continue;
        }
        qint64 run = kBlock;
        while (at + run < count && !onlyZeros(bytes + at + run, kBlock)) run += kBlock;
        if (!writeAt(bytes + at, run, placed_)) return false;
        at += run;
        placed_ += run;
    }
    // The disk starts on each written megabyte while the next is made: the sync before the
    // rename then waits for the last piece only. A hint; where it fails, the sync does all.
    if (placed_ - started_ >= kStartEvery) {
        ::sync_file_range(fd_, started_, placed_ - started_, SYNC_FILE_RANGE_WRITE);
        started_ = placed_;
    }
    return true;
}

bool FileWriteDevice::writeAt(const char* bytes, qint64 count, qint64 at) {
    while (count > 0) {
        const ssize_t wrote = ::pwrite(fd_, bytes, std::size_t(count), off_t(at));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            error_ = wrote < 0 ? errno : ENOSPC;  // a write of nothing: no room left
            return false;
        }
        bytes += wrote;
        count -= wrote;
        at += wrote;
    }
    return true;
}

}  // namespace ordelux
