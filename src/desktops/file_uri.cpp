// File URIs built from the path's bytes, never from Qt's text of them.
#include "desktops/file_uri.h"

#include <QDir>

#include "imageio/file_path.h"

namespace ordelux {

QString absolutePathOf(const QString& file) {
    return QDir::cleanPath(
        file.startsWith(QLatin1Char('/')) ? file : QDir::currentPath() + QLatin1Char('/') + file);
}

QString fileUri(const QString& file) {
    // QUrl::fromLocalFile encodes the text, so a byte held as U+DCxx would become three bytes.
    const QByteArray bytes = nativePath(absolutePathOf(file));
    return QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
}

bool isTextPath(const QString& file) {
    const QByteArray bytes = nativePath(absolutePathOf(file));
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

}  // namespace ordelux
