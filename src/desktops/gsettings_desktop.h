// GNOME, Cinnamon and MATE: the wallpaper through their settings, with gsettings.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "core/result.h"
#include "desktops/desktop_request.h"

namespace ordelux {

// The wallpaper in each desktop's own background schema: its picture key (and the dark
// style's, where the schema has one), spanned when asked, zoomed where it showed no picture.
Result<DesktopApplied> setGnomeWallpaper(const ApplyRequest& request, DesktopKind desktop);
Result<DesktopApplied> setCinnamonWallpaper(const ApplyRequest& request, DesktopKind desktop);
Result<DesktopApplied> setMateWallpaper(const ApplyRequest& request, DesktopKind desktop);

// The keys of a schema as gsettings lists them.
Result<QStringList> gsettingsKeys(const QString& schema);

// Sets a string key through gsettings and reads it back, as gsettings alone reports success
// even when nothing was stored.
Status setGsettingsString(const QString& schema, const QString& key, const QString& value);

// A string as GVariant text, quoted and escaped, so that no file name is read as another type.
QString gvariantString(const QString& text);
// The string of GVariant text as gsettings prints it ('text' or "text", with backslash escapes),
// or none when it is not a string.
std::optional<QString> printedGvariantString(const QString& printed);

}  // namespace ordelux
