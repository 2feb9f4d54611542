// Setting the lock screen's picture through gsettings or kwriteconfig.
#include "desktops/lock_screen.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "desktops/desktop_error.h"
#include "desktops/desktop_programs.h"
#include "desktops/gsettings_desktop.h"

namespace ordelux {

namespace {

QString absolutePath(const QString& file) { return QFileInfo(file).absoluteFilePath(); }

QString fileUrl(const QString& file) {
    return QUrl::fromLocalFile(absolutePath(file)).toString(QUrl::FullyEncoded);
}

Status throughGsettings(const QString& schema, const QString& key, const QString& value,
                        bool spanned) {
    if (const Status set = setGsettingsString(schema, key, value); !set.ok()) return set;
    if (!spanned) return Status::success();
    const Result<QStringList> keys = gsettingsKeys(schema);
    if (keys.ok() && keys.value.contains(QStringLiteral("picture-options")))
        return setGsettingsString(schema, QStringLiteral("picture-options"),
                                  QStringLiteral("spanned"));
    return Status::success();
}

}  // namespace

Status setGnomeLockScreen(const QString& file, bool spanned, QList<Failure>&) {
    return throughGsettings(QStringLiteral("org.gnome.desktop.screensaver"),
                            QStringLiteral("picture-uri"), fileUrl(file), spanned);
}

Status setMateLockScreen(const QString& file, bool, QList<Failure>&) {
    return throughGsettings(QStringLiteral("org.mate.screensaver"),
                            QStringLiteral("picture-filename"), absolutePath(file), false);
}

Status setCinnamonLockScreen(const QString& file, bool spanned, QList<Failure>& notes) {
    // Cinnamon's screensaver shows the desktop's own background unless its schema has a
    // picture of its own.
    const QString schema = QStringLiteral("org.cinnamon.desktop.screensaver");
    const Result<QStringList> keys = gsettingsKeys(schema);
    if (keys.ok() && keys.value.contains(QStringLiteral("picture-uri")))
        return throughGsettings(schema, QStringLiteral("picture-uri"), fileUrl(file), spanned);
    notes << Failure(DesktopError::LockScreenShowsWallpaper);
    return Status::success();
}

Status setPlasmaLockScreen(const QString& file, bool, QList<Failure>&) {
    QString tool = QStringLiteral("kwriteconfig6");
    if (QStandardPaths::findExecutable(tool).isEmpty()) tool = QStringLiteral("kwriteconfig5");
    const QStringList config{QStringLiteral("--file"), QStringLiteral("kscreenlockerrc"),
                             QStringLiteral("--group"), QStringLiteral("Greeter")};
    const Result<QString> plugin = runProgram(
        tool, config + QStringList{QStringLiteral("--key"), QStringLiteral("WallpaperPlugin"),
                                   QStringLiteral("org.kde.image")});
    if (!plugin.ok()) return Status::failure(plugin.error);
    const Result<QString> image = runProgram(
        tool,
        config + QStringList{QStringLiteral("--group"), QStringLiteral("Wallpaper"),
                             QStringLiteral("--group"), QStringLiteral("org.kde.image"),
                             QStringLiteral("--group"), QStringLiteral("General"),
                             QStringLiteral("--key"), QStringLiteral("Image"), fileUrl(file)});
    return image.ok() ? Status::success() : Status::failure(image.error);
}

}  // namespace ordelux
