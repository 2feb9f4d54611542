// The loader under a fuzzer: any bytes in, a picture or a reason out, never a crash.
#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "imageio/picture_header.h"
#include "imageio/picture_loader.h"

using namespace ordelux;

namespace {

// Takes the rows of a band of the picture, from several decoders at once, and reads every pixel
// of each (so that the sanitizers see a row shorter than the picture's width); any row outside
// the picture, or given before the picture's size, ends the run.
class BandReader : public PictureRowSink {
  public:
    explicit BandReader(std::uint8_t choice) : choice_(choice) {}
    bool begin(QSize size, int decoders) override {
        if (size.isEmpty() || decoders < 1) std::abort();
        size_ = size;
        return true;
    }
    void rows(int at, const QRgb* const* rows, int count) override {
        if (size_.isEmpty() || at < 0 || count < 0 || at + count > size_.height()) std::abort();
        QRgb all = 0;
        for (int i = 0; i < count; ++i)
            for (int x = 0; x < size_.width(); ++x) all |= rows[i][x];
        seen_.fetch_or(all, std::memory_order_relaxed);
    }
    // A third of the picture, from where the choice puts it.
    std::pair<int, int> neededRows() const override {
        const int first = int(std::int64_t(size_.height()) * (choice_ & 15) / 16);
        return {first, first + size_.height() / 3 + 1};
    }

  private:
    const std::uint8_t choice_;
    QSize size_;
    std::atomic<QRgb> seen_{0};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // The last byte also picks a shrink factor, so that scaled decoding is walked too.
    PictureLoadOptions options;
    options.scaleDenominator = size > 0 ? 1 << (data[size - 1] & 3) : 1;
    // And whether the load is held to what its own header declares, as a batch holds it, so
    // that the ceilings' refusals are walked too.
    if (size > 0 && (data[size - 1] & 4)) options.admittedSize = pictureHeaderOf(bytes).size;
    options.warn = [](PictureWarning) {};  // the warning path is walked too
    const Result<QImage> loaded = decodePicture(bytes, options);
    // A success is always a whole opaque picture.
    if (loaded.ok() && (loaded.value.isNull() || loaded.value.format() != QImage::Format_RGB32))
        std::abort();
    // The rows of a JPEG or a grid of HEIF tiles, as a wallpaper streams them, on one decoder
    // or on three.
    const std::uint8_t choice = size > 1 ? data[size - 2] : 0;
    options.threads = choice & 16 ? 3 : 1;
    BandReader band(choice);
    (void)decodePictureRows(bytes, band, options);
    return 0;
}
