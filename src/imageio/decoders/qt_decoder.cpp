// GIF and BMP decoding through Qt's image reader, its messages kept off the terminal.
#include "imageio/decoders/qt_decoder.h"

#include <QBuffer>
#include <QImageReader>
#include <cstdio>
#include <mutex>
#include <optional>

#include "imageio/picture_limits.h"
#include "imageio/picture_memory.h"
#include "imageio/picture_reasons.h"

namespace ordelux {

namespace {

// Qt's default limit (256 MB) refuses pictures far smaller than cameras make; this one admits
// the largest picture that loads even at 8 bytes a pixel.
constexpr int kAllocationLimitMB = 2 * 1024 + 64;

thread_local bool t_holding = false;
QtMessageHandler g_previousHandler = nullptr;

void holdingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (t_holding && type != QtFatalMsg) return;
    if (g_previousHandler) {
        g_previousHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

void prepareQt() {
    static std::once_flag once;
    std::call_once(once, [] {
        QImageReader::setAllocationLimit(kAllocationLimitMB);
        g_previousHandler = qInstallMessageHandler(holdingHandler);
    });
}

}  // namespace

QtMessagesHeld::QtMessagesHeld() : outermost_(!t_holding) {
    prepareQt();
    t_holding = true;
}

QtMessagesHeld::~QtMessagesHeld() {
    if (outermost_) t_holding = false;
}

Result<QImage> decodeWithQt(const char* qtFormat, const QByteArray& data, QSize declared) {
    prepareQt();
    QByteArray bytes = data;  // shares the data; the buffer only reads it
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, qtFormat);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    const QSize size = reader.size().isValid() ? reader.size() : declared;
    // Qt may see more than the header (a GIF frame reaching past its screen): the limits hold.
    if (!pictureSizeAllowed(size.width(), size.height()))
        return Result<QImage>::failure(tooLargeReason(size.width(), size.height()));
    const QImage::Format pixelFormat = reader.imageFormat();
    // The decoder fills memory taken here, checked, when it knows its format ahead.
    std::optional<PictureMemory> memory;
    QImage decoded;
    if (pixelFormat != QImage::Format_Invalid && size.isValid() &&
        QImage::toPixelFormat(pixelFormat).colorModel() != QPixelFormat::Indexed) {
        memory.emplace(size, pixelFormat);
        if (!memory->ok()) return Result<QImage>::failure(reason::outOfMemory(size));
        decoded = memory->image();
        memory->image() = QImage();
    }
    if (!reader.read(&decoded) || decoded.isNull() || decoded.size().isEmpty()) {
        // Qt says no more than that it failed: whether the memory was there tells the rest.
        if (size.isValid() && !pictureFitsInMemory(size, QImage::Format_ARGB32))
            return Result<QImage>::failure(reason::outOfMemory(size));
        return Result<QImage>::failure(reason::kCorrupt);
    }
    return Result<QImage>::success(std::move(decoded));
}

}  // namespace ordelux
