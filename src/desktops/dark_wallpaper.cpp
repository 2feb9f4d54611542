// The dark style's wallpaper through gsettings, where the background schema has its key.
#include "desktops/dark_wallpaper.h"

#include <QFileInfo>
#include <QUrl>

#include "desktops/desktop_traits.h"
#include "desktops/gsettings_desktop.h"
#include "desktops/slideshow_state.h"

namespace ordelux {

Status setDarkWallpaper(const QString& file, DesktopKind desktop) {
    Failure none(SlideshowError::NoDarkStyle);
    none.detail = desktopOptionName(desktop);
    QString schema;
    if (desktop == DesktopKind::Gnome)
        schema = QStringLiteral("org.gnome.desktop.background");
    else if (desktop == DesktopKind::Cinnamon)
        schema = QStringLiteral("org.cinnamon.desktop.background");
    else
        return Status::failure(none);
    const QString key = QStringLiteral("picture-uri-dark");
    const Result<QStringList> keys = gsettingsKeys(schema);
    if (!keys.ok()) return Status::failure(keys.error);
    // Older releases have no dark style's picture.
    if (!keys.value.contains(key)) return Status::failure(none);
    const QString uri =
        QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded);
    return setGsettingsString(schema, key, uri);
}

}  // namespace ordelux
