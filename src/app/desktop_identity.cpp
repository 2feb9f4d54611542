// The window program's identity on the desktop: the desktop entry it belongs to, and its icon.
#include "app/desktop_identity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>

#include <algorithm>

namespace ordelux {

namespace {
// The PNGs of one hicolor tree, ordered by size: NxN/apps/ID.png.
QStringList hicolorPngs(const QString& hicolor, const QString& appId) {
    QList<std::pair<int, QString>> found;
    const QStringList sizes = QDir(hicolor).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& size : sizes) {
        const QStringList sides = size.split(QLatin1Char('x'));
        bool wide = false, high = false;
        if (sides.size() != 2) continue;
        const int width = sides[0].toInt(&wide), height = sides[1].toInt(&high);
        if (!wide || !high || width != height || width <= 0) continue;
        const QString png = hicolor + QLatin1Char('/') + size + QStringLiteral("/apps/") + appId +
                            QStringLiteral(".png");
        if (QFileInfo(png).isFile()) found.append({width, png});
    }
    std::sort(found.begin(), found.end());
    QStringList files;
    for (const auto& [side, png] : found) files << png;
    return files;
}
}  // namespace

QStringList ownIconFiles(const QString& programDir, const QString& appId,
                         const QString& buildIcons) {
    const QDir program(programDir);
    const QStringList installed =
        hicolorPngs(QDir::cleanPath(program.filePath(QStringLiteral("../share/icons/hicolor"))), appId);
    if (!installed.isEmpty()) return installed;
    if (buildIcons.isEmpty()) return {};
    return hicolorPngs(QDir::cleanPath(program.filePath(buildIcons + QStringLiteral("/hicolor"))),
                       appId);
}

QIcon ownIcon(const QString& programDir, const QString& appId, const QString& buildIcons) {
    const QStringList files = ownIconFiles(programDir, appId, buildIcons);
    if (files.isEmpty()) return QIcon::fromTheme(appId);
    QIcon icon;
    for (const QString& file : files) {
        // Read as the PNG it is, and nothing else: QIcon::addFile would first ask every image
        // plugin of Qt's whether it reads the file, loading each one, and libtiff, libwebp,
        // libmng and lcms2 behind them, at every start of the window.
        QImageReader reader(file, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

void applyDesktopIdentity() {
    QGuiApplication::setDesktopFileName(QStringLiteral(ORDELUX_APP_ID));
    // Qt's X11 window class is the application's name; the instance stays the program's name.
    QCoreApplication::setApplicationName(QStringLiteral(ORDELUX_APP_ID));
    // The program's own folder, as the system knows it, not as argv[0] says.
    QGuiApplication::setWindowIcon(ownIcon(QCoreApplication::applicationDirPath(),
                                           QStringLiteral(ORDELUX_APP_ID),
                                           QStringLiteral(ORDELUX_BUILD_ICONS)));
}

}  // namespace ordelux
