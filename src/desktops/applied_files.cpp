// The applied wallpaper's files under the user's data folder, and their names for each change.
#include "desktops/applied_files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include "desktops/desktop_traits.h"
#include "imageio/encoders/written_format.h"

namespace ordelux {

namespace {

// A written format's usual extension: JPEG files end in .jpg.
QString extensionOf(const QByteArray& format) {
    return usualExtensionOf(format);
}

// An applied file named after the moment: a desktop that caches pictures by name sees a new one.
QString stampedPath(const QString& path) {
    const QFileInfo file(path);
    return file.path() + QLatin1Char('/') + file.completeBaseName() + QLatin1Char('-') +
           QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmsszzz")) +
           QLatin1Char('.') + file.suffix();
}

const QRegularExpression& stampedName() {
    static const QRegularExpression name(QStringLiteral("^wallpaper-\\d{17}(-[^/]*)?\\.[a-z]+$"));
    return name;
}

}  // namespace

QString appliedWallpaperPath(const QByteArray& format) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/ordelux/wallpaper.") + extensionOf(format);
}

QString appliedWallpaperFile(const QByteArray& format, DesktopKind desktop) {
    const QString path = appliedWallpaperPath(format);
    return traitsOf(desktop).newNamePerChange ? stampedPath(path) : path;
}

void removeEarlierAppliedFiles(const QStringList& current) {
    const QFileInfo applied(appliedWallpaperPath("bmp"));
    QSet<QString> keep;
    for (const QString& file : current) keep.insert(QFileInfo(file).absoluteFilePath());
    const QDir folder(applied.path());
    for (const QString& name : folder.entryList(QDir::Files))
        if (stampedName().match(name).hasMatch() && !keep.contains(folder.absoluteFilePath(name)))
            QFile::remove(folder.absoluteFilePath(name));
}

}  // namespace ordelux
