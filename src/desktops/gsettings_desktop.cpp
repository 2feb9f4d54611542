// Setting the wallpaper through gsettings, which is run with its arguments, never by a shell.
#include "desktops/gsettings_desktop.h"

#include <QFileInfo>
#include <QUrl>

#include "desktops/desktop_error.h"
#include "desktops/desktop_programs.h"

namespace ordelux {

namespace {

// Sets a wallpaper by running gsettings for each step: list the schema's keys, write the picture
// key and its dark twin where listed, then adjust picture-options. The three desktop setters
// differ only in the schema, key and value form they hand to applyThroughGsettings. Writes go
// through setGsettingsString, which quotes with gvariantString and checks the stored text with
// printedGvariantString, so the second must undo what the first does. Nothing is rolled back: a
// failure midway leaves the keys written before it.
struct GsettingsDesktop {
    QString schema;
    QString pictureKey;
    bool uri;  // the key holds a file URI; otherwise a plain path
};

Result<DesktopApplied> applyThroughGsettings(const ApplyRequest& request,
                                             const GsettingsDesktop& d) {
    using R = Result<DesktopApplied>;
    const QString gsettings = QStringLiteral("gsettings");
    // Listing the keys first makes a missing gsettings or an unknown schema fail before anything
    // is written.
    const Result<QStringList> keys = gsettingsKeys(d.schema);
    if (!keys.ok()) return R::failure(keys.error);
    const QStringList& known = keys.value;
    const QString path = QFileInfo(request.file).absoluteFilePath();
    const QString value = d.uri ? QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) : path;
    QStringList pictureKeys{d.pictureKey};
    // The dark style has its own picture where the desktop knows one; both show the wallpaper.
    if (known.contains(d.pictureKey + QStringLiteral("-dark")))
        pictureKeys << d.pictureKey + QStringLiteral("-dark");
    for (const QString& key : pictureKeys) {
        const Status set = setGsettingsString(d.schema, key, value);
        if (!set.ok()) return R::failure(set.error);
    }
    const QString optionsKey = QStringLiteral("picture-options");
    if (known.contains(optionsKey)) {
        const Result<QString> current =
            runProgram(gsettings, {QStringLiteral("get"), d.schema, optionsKey});
        // A spanned wallpaper must be shown spanned; "none" would show no picture at all.
        QString wanted;
        // In any other case `wanted` stays empty and the mode already stored, such as 'scaled', is
        // kept. A failed read also changes nothing. gsettings prints the string with its quotes,
        // hence the quotes in the comparison.
        if (request.span)
            wanted = QStringLiteral("spanned");
        else if (current.ok() && current.value.trimmed() == QLatin1String("'none'"))
            wanted = QStringLiteral("zoom");
        if (!wanted.isEmpty()) {
            const Status set = setGsettingsString(d.schema, optionsKey, wanted);
            if (!set.ok()) return R::failure(set.error);
        }
    }
    DesktopApplied applied;
    applied.way = WallpaperWay::Gsettings;
    // For example "org.gnome.desktop.background picture-uri, picture-uri-dark" when both keys were
    // written.
    applied.detail = d.schema + QLatin1Char(' ') + pictureKeys.join(QStringLiteral(", "));
    return R::success(applied);
}

}  // namespace

Result<DesktopApplied> setGnomeWallpaper(const ApplyRequest& request, DesktopKind) {
    return applyThroughGsettings(request, {QStringLiteral("org.gnome.desktop.background"),
                                           QStringLiteral("picture-uri"), true});
}

Result<DesktopApplied> setCinnamonWallpaper(const ApplyRequest& request, DesktopKind) {
    return applyThroughGsettings(request, {QStringLiteral("org.cinnamon.desktop.background"),
                                           QStringLiteral("picture-uri"), true});
}

Result<DesktopApplied> setMateWallpaper(const ApplyRequest& request, DesktopKind) {
    return applyThroughGsettings(request, {QStringLiteral("org.mate.background"),
                                           QStringLiteral("picture-filename"), false});
}

Result<QStringList> gsettingsKeys(const QString& schema) {
    const Result<QString> keys =
        runProgram(QStringLiteral("gsettings"), {QStringLiteral("list-keys"), schema});
    if (!keys.ok()) return Result<QStringList>::failure(keys.error);
    return Result<QStringList>::success(keys.value.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
}

Status setGsettingsString(const QString& schema, const QString& key, const QString& value) {
    const QString gsettings = QStringLiteral("gsettings");
    const Result<QString> set =
        runProgram(gsettings, {QStringLiteral("set"), schema, key, gvariantString(value)});
    if (!set.ok()) return Status::failure(set.error);
    const Result<QString> read = runProgram(gsettings, {QStringLiteral("get"), schema, key});
    if (!read.ok()) return Status::failure(read.error);
    // A reply that is not a quoted string gives no value, which compares unequal to any text and
    // so ends here too.
    if (printedGvariantString(read.value) != value) {
        Failure lost(DesktopError::SettingNotKept);
        lost.detail = schema + QLatin1Char(' ') + key;
        return Status::failure(lost);
    }
    return Status::success();
}

QString gvariantString(const QString& text) {
    QString quoted = QStringLiteral("'");
    for (const QChar c : text) {
        // A bare quote would end the string early: it's.png becomes 'it\'s.png'.
        if (c == QLatin1Char('\\') || c == QLatin1Char('\''))
            quoted += QLatin1Char('\\') + c;
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            quoted += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            quoted += c;
    }
    return quoted + QLatin1Char('\'');
}

std::optional<QString> printedGvariantString(const QString& printed) {
    const QString text = printed.trimmed();
    // GLib prints double quotes around text that holds a single quote, so both kinds are taken.
    // The size check keeps a lone quote from counting as its own closing one.
    if (text.size() < 2 || (text[0] != QLatin1Char('\'') && text[0] != QLatin1Char('"')) ||
        text.back() != text[0])
        return std::nullopt;
    QString value;
    // Runs strictly between the quotes. The bounds below, i + 2 and i + digits + 1, keep an escape
    // from swallowing the closing quote.
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 2 < text.size()) {
            c = text[++i];
            // GLib prints a character it cannot show as \uXXXX, or \UXXXXXXXX beyond 16 bits.
            const int digits = c == QLatin1Char('u') ? 4 : c == QLatin1Char('U') ? 8 : 0;
            if (digits && i + digits + 1 < text.size()) {
                const char32_t code = text.mid(i + 1, digits).toUInt(nullptr, 16);
                value += QString::fromUcs4(&code, 1);
                // Leaves i on the last digit, and the loop's own step moves past it.
                i += digits;
                continue;
            }
            static const QString codes = QStringLiteral("abfnrtv");
            static const QString meant = QStringLiteral("\a\b\f\n\r\t\v");
            // The two strings match by position: n is at index 3 of `codes`, and index 3 of
            // `meant` is the newline. A character not listed, such as a quote or a backslash,
            // stands for itself.
            if (const qsizetype k = codes.indexOf(c); k >= 0) c = meant[k];
        }
        value += c;
    }
    return value;
}

}  // namespace ordelux
