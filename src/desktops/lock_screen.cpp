// Setting the lock screen's picture through gsettings or kwriteconfig.
#include "desktops/lock_screen.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "desktops/desktop_error.h"
#include "desktops/desktop_programs.h"
#include "desktops/file_uri.h"
#include "desktops/gsettings_desktop.h"
#include "imageio/file_path.h"

namespace ordelux {

namespace {

// Points a desktop's lock screen at a picture, and tells which pictures the lock screen settings
// name now. The setters write through gsettings or kwriteconfig; where the lock screen shows the
// wallpaper itself, they write nothing, add a note and succeed. lockScreenPictures reads the same
// settings back as cleaned absolute paths. The two sides share schema, key and file names by
// repeating them, so a change to one needs the same change in the other.
QString absolutePath(const QString& file) { return absolutePathOf(file); }

// The path a file:// URI or a plain path names, its bytes as they were encoded.
QString pathNamed(const QString& value) {
    const QString text = value.trimmed();
    if (!text.startsWith(QLatin1String("file://"))) return text;
    return pathFromNative(QByteArray::fromPercentEncoding(text.mid(7).toLatin1()));
}

// What gsettings holds in a string key, as a path; none when it cannot be read.
QString gsettingsPath(const QString& schema, const QString& key) {
    const Result<QString> read =
        runProgram(QStringLiteral("gsettings"), {QStringLiteral("get"), schema, key});
    if (!read.ok()) return {};
    // A value that is not a string ends as an empty path, like a failed read, and
    // lockScreenPictures drops both.
    return pathNamed(printedGvariantString(read.value).value_or(QString()));
}

Status throughGsettings(const QString& schema, const QString& key, const QString& value,
                        bool spanned) {
    if (const Status set = setGsettingsString(schema, key, value); !set.ok()) return set;
    if (!spanned) return Status::success();
    const Result<QStringList> keys = gsettingsKeys(schema);
    // The picture is already stored here, so a schema without picture-options, or one whose keys
    // cannot be listed, still counts as success.
    if (keys.ok() && keys.value.contains(QStringLiteral("picture-options")))
        return setGsettingsString(schema, QStringLiteral("picture-options"),
                                  QStringLiteral("spanned"));
    return Status::success();
}

}  // namespace

Status setGnomeLockScreen(const QString&, bool, QList<Failure>& notes) {
    Failure shows(DesktopError::LockScreenShowsWallpaper);
    shows.detail = QStringLiteral("GNOME");
    notes << shows;
    return Status::success();
}

Status setMateLockScreen(const QString& file, bool, QList<Failure>&) {
    // This key holds a plain path rather than a URI, so a name that is not UTF-8 is refused before
    // anything is written.
    if (!isTextPath(file)) {
        Failure notText(DesktopError::NameNotText);
        notText.path = absolutePath(file);
        return Status::failure(notText);
    }
    return throughGsettings(QStringLiteral("org.mate.screensaver"),
                            QStringLiteral("picture-filename"), absolutePath(file), false);
}

Status setCinnamonLockScreen(const QString& file, bool spanned, QList<Failure>& notes) {
    // Cinnamon's screensaver shows the desktop's own background unless its schema has a
    // picture of its own.
    const QString schema = QStringLiteral("org.cinnamon.desktop.screensaver");
    const Result<QStringList> keys = gsettingsKeys(schema);
    // A schema that cannot be listed is treated like one without the key: the note is added and
    // the call succeeds.
    if (keys.ok() && keys.value.contains(QStringLiteral("picture-uri")))
        return throughGsettings(schema, QStringLiteral("picture-uri"), fileUri(file), spanned);
    Failure shows(DesktopError::LockScreenShowsWallpaper);
    shows.detail = QStringLiteral("Cinnamon");
    notes << shows;
    return Status::success();
}

Status setPlasmaLockScreen(const QString& file, bool, QList<Failure>&) {
    QString tool = QStringLiteral("kwriteconfig6");
    // With neither tool installed the name stays kwriteconfig5, and runProgram reports that one as
    // not installed.
    if (QStandardPaths::findExecutable(tool).isEmpty()) tool = QStringLiteral("kwriteconfig5");
    const QStringList config{QStringLiteral("--file"), QStringLiteral("kscreenlockerrc"),
                             QStringLiteral("--group"), QStringLiteral("Greeter")};
    const Result<QString> plugin = runProgram(
        tool, config + QStringList{QStringLiteral("--key"), QStringLiteral("WallpaperPlugin"),
                                   QStringLiteral("org.kde.image")});
    // The picture belongs to the org.kde.image plugin, so it is written only once that plugin has
    // been selected.
    if (!plugin.ok()) return Status::failure(plugin.error);
    // Each further --group nests inside the one before, so Image lands in
    // [Greeter][Wallpaper][org.kde.image][General].
    const Result<QString> image = runProgram(
        tool,
        config + QStringList{QStringLiteral("--group"), QStringLiteral("Wallpaper"),
                             QStringLiteral("--group"), QStringLiteral("org.kde.image"),
                             QStringLiteral("--group"), QStringLiteral("General"),
                             QStringLiteral("--key"), QStringLiteral("Image"), fileUri(file)});
    return image.ok() ? Status::success() : Status::failure(image.error);
}

QString plasmaLockScreenConfig() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kscreenlockerrc");
}

QStringList lockScreenPictures(DesktopKind desktop) {
    QStringList named;
    switch (desktop) {
        case DesktopKind::Plasma: {
            // kscreenlockerrc names its picture in "Image=" of a nested group; any such line
            // that names one of our files keeps it.
            QFile config(plasmaLockScreenConfig());
            // A config that cannot be opened names no picture, and the list stays empty.
            if (!config.open(QIODevice::ReadOnly)) break;
            for (const QByteArray& line : config.readAll().split('\n'))
                if (line.trimmed().startsWith("Image="))
                    named << pathNamed(QString::fromUtf8(line.trimmed().mid(6)));
            break;
        }
        case DesktopKind::Mate:
            named << gsettingsPath(QStringLiteral("org.mate.screensaver"),
                                   QStringLiteral("picture-filename"));
            break;
        case DesktopKind::Cinnamon:
            named << gsettingsPath(QStringLiteral("org.cinnamon.desktop.screensaver"),
                                   QStringLiteral("picture-uri"));
            break;
        // GNOME's setter stores no picture, and the other desktops that come here have no lock
        // screen setter in the table.
        default:
            break;
    }
    // Empty entries must go before the next step, because absolutePathOf would turn an empty name
    // into the current directory.
    named.removeAll(QString());
    for (QString& path : named) path = absolutePath(path);
    return named;
}

}  // namespace ordelux
