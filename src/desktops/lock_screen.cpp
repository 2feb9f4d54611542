// Setting the lock screen's picture through gsettings or kwriteconfig.
#include "cli/lock_screen.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "cli/cli_words.h"
#include "cli/desktop_programs.h"
#include "cli/desktop_wallpaper.h"

namespace ordelux {

namespace {

Status throughGsettings(const QString& schema, const QString& key, const QString& value,
                        bool spanned) {
    if (const Status set = setGsettingsString(schema, key, value); !set.ok()) return set;
    if (!spanned) return Status::success();
    const Result<QString> keys =
        runProgram(QStringLiteral("gsettings"), {QStringLiteral("list-keys"), schema});
    if (keys.ok() &&
        keys.value.split(QLatin1Char('\n')).contains(QStringLiteral("picture-options")))
        return setGsettingsString(schema, QStringLiteral("picture-options"),
                                  QStringLiteral("spanned"));
    return Status::success();
}

Status throughKwriteconfig(const QString& url) {
    QString tool = QStringLiteral("kwriteconfig6");
    if (QStandardPaths::findExecutable(tool).isEmpty()) tool = QStringLiteral("kwriteconfig5");
    const QStringList file{QStringLiteral("--file"), QStringLiteral("kscreenlockerrc"),
                           QStringLiteral("--group"), QStringLiteral("Greeter")};
    const Result<QString> plugin = runProgram(
        tool, file + QStringList{QStringLiteral("--key"), QStringLiteral("WallpaperPlugin"),
                                 QStringLiteral("org.kde.image")});
    if (!plugin.ok()) return Status::failure(plugin.error);
    const Result<QString> image = runProgram(
        tool, file + QStringList{QStringLiteral("--group"), QStringLiteral("Wallpaper"),
                                 QStringLiteral("--group"), QStringLiteral("org.kde.image"),
                                 QStringLiteral("--group"), QStringLiteral("General"),
                                 QStringLiteral("--key"), QStringLiteral("Image"), url});
    return image.ok() ? Status::success() : Status::failure(image.error);
}

}  // namespace

Status setLockScreenPicture(const QString& file, bool spanned, DesktopKind desktop,
                            QStringList& notes) {
    const QString path = QFileInfo(file).absoluteFilePath();
    const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    switch (desktop) {
        case DesktopKind::Gnome:
            return throughGsettings(QStringLiteral("org.gnome.desktop.screensaver"),
                                    QStringLiteral("picture-uri"), url, spanned);
        case DesktopKind::Mate:
            return throughGsettings(QStringLiteral("org.mate.screensaver"),
                                    QStringLiteral("picture-filename"), path, false);
        case DesktopKind::Cinnamon: {
            // Cinnamon's screensaver shows the desktop's own background unless its schema
            // has a picture of its own.
            const QString schema = QStringLiteral("org.cinnamon.desktop.screensaver");
            const Result<QString> keys =
                runProgram(QStringLiteral("gsettings"), {QStringLiteral("list-keys"), schema});
            if (keys.ok() &&
                keys.value.split(QLatin1Char('\n')).contains(QStringLiteral("picture-uri")))
                return throughGsettings(schema, QStringLiteral("picture-uri"), url, spanned);
            notes << CliWords::tr(
                "Cinnamon's lock screen has no picture of its own; it shows "
                "the desktop's wallpaper");
            return Status::success();
        }
        case DesktopKind::Plasma:
            return throughKwriteconfig(url);
        default:
            break;
    }
    notes << CliWords::tr("%1 has no lock-screen picture to set; only the wallpaper was set")
                 .arg(desktopTitle(desktop));
    return Status::success();
}

}  // namespace ordelux
