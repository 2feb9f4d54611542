// What a picture file declares, read without decoding: each format's handler reads its own.
#include "imageio/picture_header.h"

#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <algorithm>

#include "core/saturating.h"
#include "imageio/file_path.h"
#include "imageio/formats/format_table.h"

namespace ordelux {

PictureFormat pictureFormatOf(const QByteArray& start) {
    const FormatHandler* handler = handlerFor(start);
    return handler ? handler->format : PictureFormat::None;
}

PictureHeader pictureHeaderOf(const QByteArray& data) {
    PictureHeader header;
    header.fileBytes = data.size();
    const QByteArray start = data.left(kFormatSignatureBytes);
    const FormatHandler* handler = handlerFor(start);
    if (!handler) return header;
    header.format = handler->format;
    QBuffer file;
    file.setData(data);
    if (!file.open(QIODevice::ReadOnly)) return header;
    handler->readHeader(file, start, header);
    return header;
}

PictureHeader readPictureHeader(const QString& path) {
    PictureHeader header;
    // Never opened by name alone: a pipe among a batch's inputs would hold the whole batch.
    const OpenedFile opened = openOrdinaryFile(path);
    if (opened.fd < 0) return header;
    QFile file;
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        return header;
    }
    header.fileBytes = file.size();
    const QByteArray start = file.read(kFormatSignatureBytes);
    // The format as the loader tells it, so that a file it will refuse costs nothing here.
    const FormatHandler* handler = handlerFor(start);
    if (!handler) return header;
    header.format = handler->format;
    handler->readHeader(file, start, header);
    return header;
}

}  // namespace ordelux
