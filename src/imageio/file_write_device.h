// A file open for writing, as a device for the encoders: whole blocks, holes for zeros, and the
// system's error of a failure kept.
#pragma once

#include <QIODevice>

namespace ordelux {

// The bytes go to the file in whole blocks. Blocks of zeros are left as holes, which read as
// zeros: the black of a wallpaper around a small picture (most of a 6 MB BMP) then costs
// neither the copy into the file, nor the disk's time at the sync before the rename, nor the
// freeing of its blocks when a later file replaces it. The descriptor stays the caller's.
class FileWriteDevice : public QIODevice {
  public:
    explicit FileWriteDevice(int fd);
    bool isSequential() const override { return true; }
    // The system's error of the write that failed, or 0.
    int error() const { return error_; }

    // The last, partly filled block written and the file's length set where it ends in a hole;
    // false (the error kept) when that failed.
    bool finish();

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

  private:
    static constexpr qint64 kStartEvery = qint64(1) << 20;
    static constexpr qint64 kBlock = 4096;  // the file systems' usual block

    bool placeBlocks(const char* bytes, qint64 count);
    bool writeAt(const char* bytes, qint64 count, qint64 at);

    int fd_;
    int error_ = 0;
    char stage_[kBlock];  // the bytes of the block not yet complete
    qint64 staged_ = 0;
    qint64 placed_ = 0;   // bytes of the file dealt with, holes included: whole blocks
    qint64 started_ = 0;  // bytes the disk was asked to take
};

}  // namespace ordelux
