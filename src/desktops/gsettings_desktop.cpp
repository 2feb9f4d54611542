// Setting the wallpaper through gsettings, xfconf-query, plasma-apply-wallpaperimage or the
// X11 root window. External programs are run directly with their arguments, never by a shell.
#include "cli/desktop_apply.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <optional>

#include "cli/cli_words.h"
#include "cli/desktop_programs.h"
#include "cli/x11_root.h"
#include "surface/surface.h"

namespace ordelux {

namespace {

// Runs a program with its arguments; its standard output, or why it failed.
Result<QString> run(const QString& program, const QStringList& arguments) {
    return runProgram(program, arguments);
}

struct GsettingsDesktop {
    QString schema;
    QString pictureKey;
    bool uri;  // the key holds a file URI; otherwise a plain path
};

Result<QString> applyThroughGsettings(const ApplyRequest& request, const GsettingsDesktop& d) {
    using R = Result<QString>;
    const QString gsettings = QStringLiteral("gsettings");
    const Result<QString> keys = run(gsettings, {QStringLiteral("list-keys"), d.schema});
    if (!keys.ok()) return R::failure(keys.error);
    const QStringList known = keys.value.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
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
            run(gsettings, {QStringLiteral("get"), d.schema, optionsKey});
        // A spanned wallpaper must be shown spanned; "none" would show no picture at all.
        QString wanted;
        if (request.span)
            wanted = QStringLiteral("spanned");
        else if (current.ok() && current.value.trimmed() == QLatin1String("'none'"))
            wanted = QStringLiteral("zoom");
        if (!wanted.isEmpty()) {
            const Status set = setGsettingsString(d.schema, optionsKey, wanted);
            if (!set.ok()) return R::failure(set.error);
        }
    }
    return R::success(
        QStringLiteral("gsettings %1 %2").arg(d.schema, pictureKeys.join(QStringLiteral(", "))));
}

Result<QString> applyThroughXfconf(const ApplyRequest& request) {
    using R = Result<QString>;
    const QString tool = QStringLiteral("xfconf-query");
    const QString channel = QStringLiteral("xfce4-desktop");
    const Result<QString> listed = run(tool, {QStringLiteral("-c"), channel, QStringLiteral("-l")});
    // A channel that does not exist yet lists nothing and fails; the properties are made below.
    const QStringList properties =
        listed.ok() ? listed.value.split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    static const QRegularExpression image(
        QStringLiteral("^(/backdrop/screen\\d+/monitor([^/]+)/workspace\\d+)/last-image$"));
    struct Backdrop {
        QString prefix;
        QString monitor;
        QString path;
        bool fresh = false;
    };
    QList<Backdrop> existing;
    for (const QString& property : properties) {
        const auto match = image.match(property.trimmed());
        if (match.hasMatch()) existing.append({match.captured(1), match.captured(2), {}, false});
    }
    const auto freshFor = [](const QString& monitor, const QString& path) {
        return Backdrop{QStringLiteral("/backdrop/screen0/monitor%1/workspace0").arg(monitor),
                        monitor, path, true};
    };
    QList<Backdrop> backdrops;
    if (request.screenFiles.isEmpty()) {
        const QString path = QFileInfo(request.file).absoluteFilePath();
        for (const Backdrop& b : existing) backdrops.append({b.prefix, b.monitor, path, false});
        if (backdrops.isEmpty())
            for (const ScreenArea& screen : request.screens)
                backdrops << freshFor(screen.name, path);
        if (backdrops.isEmpty()) backdrops << freshFor(QStringLiteral("0"), path);
    } else {
        // Each screen's picture on every workspace of its monitor, or on a new backdrop.
        for (qsizetype i = 0; i < request.screens.size(); ++i) {
            const QString& name = request.screens[i].name;
            const QString path = QFileInfo(request.screenFiles.value(i)).absoluteFilePath();
            bool found = false;
            for (const Backdrop& b : existing)
                if (b.monitor == name) {
                    backdrops.append({b.prefix, b.monitor, path, false});
                    found = true;
                }
            if (!found) backdrops << freshFor(name, path);
        }
    }
    const auto set = [&](const QString& property, const QString& type, const QString& value) {
        QStringList arguments{QStringLiteral("-c"), channel, QStringLiteral("-p"), property};
        if (!properties.contains(property))
            arguments << QStringLiteral("-n") << QStringLiteral("-t") << type;
        return run(tool, arguments << QStringLiteral("-s") << value);
    };
    for (const Backdrop& b : backdrops) {
        const Result<QString> done =
            set(b.prefix + QStringLiteral("/last-image"), QStringLiteral("string"), b.path);
        if (!done.ok()) return R::failure(done.error);
        // Xfce's styles: 5 zoomed (for a new entry), 6 spanning.
        if (request.span || b.fresh) {
            const Result<QString> style =
                set(b.prefix + QStringLiteral("/image-style"), QStringLiteral("int"),
                    request.span ? QStringLiteral("6") : QStringLiteral("5"));
            if (!style.ok()) return R::failure(style.error);
        }
    }
    return R::success(
        CliWords::tr("xfconf-query %1 (%2 backdrops)").arg(channel).arg(backdrops.size()));
}

}  // namespace

Status setGsettingsString(const QString& schema, const QString& key, const QString& value) {
    const QString gsettings = QStringLiteral("gsettings");
    const Result<QString> set =
        run(gsettings, {QStringLiteral("set"), schema, key, gvariantString(value)});
    if (!set.ok()) return Status::failure(set.error);
    const Result<QString> read = run(gsettings, {QStringLiteral("get"), schema, key});
    if (!read.ok()) return Status::failure(read.error);
    if (printedGvariantString(read.value) != value)
        return Status::failure(CliWords::tr("the desktop's settings did not keep %1 %2 (is the "
                                            "session's settings service running?)")
                                   .arg(schema, key));
    return Status::success();
}

DesktopKind desktopNamed(const QString& currentDesktop) {
    for (const QString& name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString n = name.trimmed().toUpper();
        if (n == QLatin1String("GNOME") || n == QLatin1String("UNITY") ||
            n == QLatin1String("BUDGIE"))
            return DesktopKind::Gnome;
        if (n == QLatin1String("X-CINNAMON") || n == QLatin1String("CINNAMON"))
            return DesktopKind::Cinnamon;
        if (n == QLatin1String("MATE")) return DesktopKind::Mate;
        if (n == QLatin1String("XFCE")) return DesktopKind::Xfce;
        if (n == QLatin1String("KDE")) return DesktopKind::Plasma;
        if (n == QLatin1String("SWAY")) return DesktopKind::Sway;
        if (n == QLatin1String("HYPRLAND")) return DesktopKind::Hyprland;
        if (n == QLatin1String("RIVER") || n == QLatin1String("LABWC") ||
            n == QLatin1String("WAYFIRE") || n == QLatin1String("WLROOTS"))
            return DesktopKind::Wlroots;
    }
    return DesktopKind::Other;
}

QString gvariantString(const QString& text) {
    QString quoted = QStringLiteral("'");
    for (const QChar c : text) {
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
    if (text.size() < 2 || (text[0] != QLatin1Char('\'') && text[0] != QLatin1Char('"')) ||
        text.back() != text[0])
        return std::nullopt;
    QString value;
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 2 < text.size()) {
            c = text[++i];
            // GLib prints a character it cannot show as \uXXXX, or \UXXXXXXXX beyond 16 bits.
            const int digits = c == QLatin1Char('u') ? 4 : c == QLatin1Char('U') ? 8 : 0;
            if (digits && i + digits + 1 < text.size()) {
                const char32_t code = text.mid(i + 1, digits).toUInt(nullptr, 16);
                value += QString::fromUcs4(&code, 1);
                i += digits;
                continue;
            }
            static const QString codes = QStringLiteral("abfnrtv");
            static const QString meant = QStringLiteral("\a\b\f\n\r\t\v");
            if (const qsizetype k = codes.indexOf(c); k >= 0) c = meant[k];
        }
        value += c;
    }
    return value;
}

QImage rootPicture(const QImage& wallpaper, QSize rootSize, const ApplyRequest& request) {
    Surface canvas(rootSize.width(), rootSize.height());
    canvas.fillBox(0, 0, rootSize.width(), rootSize.height(), request.gapColour);
    if (request.screens.isEmpty()) {
        canvas.PaintPicture(wallpaper, 0, 0);
    } else if (request.span) {
        const QRect box = boundingBox(request.screens);
        canvas.PaintPicture(wallpaper, box.left(), box.top());
    } else if (!request.screenFiles.isEmpty()) {
        // Each screen its own picture, at its place and within its bounds.
        for (qsizetype i = 0; i < request.screens.size(); ++i) {
            const QRect& rect = request.screens[i].rect;
            const QImage picture = QImage(request.screenFiles.value(i));
            canvas.PaintPicture(picture.copy(QRect(QPoint(0, 0), rect.size())), rect.left(),
                                rect.top());
        }
    } else {
        // Each screen shows the wallpaper from its own top-left corner, within its own bounds.
        for (const ScreenArea& screen : request.screens) {
            const QRect shown = screen.rect.intersected(
                QRect(QPoint(0, 0), wallpaper.size()).translated(screen.rect.topLeft()));
            if (shown.isEmpty()) continue;
            canvas.PaintPicture(wallpaper.copy(QRect(QPoint(0, 0), shown.size())), shown.left(),
                                shown.top());
        }
    }
    return canvas.Image();
}

Result<QString> applyWallpaper(const ApplyRequest& request, DesktopKind desktop) {
    using R = Result<QString>;
    switch (desktop) {
        case DesktopKind::Gnome:
            return applyThroughGsettings(request, {QStringLiteral("org.gnome.desktop.background"),
                                                   QStringLiteral("picture-uri"), true});
        case DesktopKind::Cinnamon:
            return applyThroughGsettings(request,
                                         {QStringLiteral("org.cinnamon.desktop.background"),
                                          QStringLiteral("picture-uri"), true});
        case DesktopKind::Mate:
            return applyThroughGsettings(request, {QStringLiteral("org.mate.background"),
                                                   QStringLiteral("picture-filename"), false});
        case DesktopKind::Xfce:
            return applyThroughXfconf(request);
        case DesktopKind::Plasma: {
            // Plasma shows a picture on each screen on its own and has no spanning mode.
            if (request.span && request.screens.size() > 1)
                return R::failure(
                    CliWords::tr("KDE Plasma cannot span one picture over several screens"));
            const Result<QString> done = run(QStringLiteral("plasma-apply-wallpaperimage"),
                                             {QFileInfo(request.file).absoluteFilePath()});
            if (!done.ok()) return R::failure(done.error);
            return R::success(QStringLiteral("plasma-apply-wallpaperimage"));
        }
        case DesktopKind::Sway:
        case DesktopKind::Hyprland:
        case DesktopKind::Wlroots:
            return R::failure(CliWords::tr("a Wayland compositor has no X11 root window"));
        case DesktopKind::Other:
            break;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return R::failure(CliWords::tr(
            "no desktop to set the wallpaper on: XDG_CURRENT_DESKTOP names none known and "
            "DISPLAY is not set"));
    QImage wallpaper;
    if (request.screenFiles.isEmpty() && !wallpaper.load(request.file))
        return R::failure(CliWords::tr("cannot read back %1").arg(request.file));
    for (const QString& file : request.screenFiles)
        if (QImage(file).isNull()) return R::failure(CliWords::tr("cannot read back %1").arg(file));
    const Status set = setRootBackground(
        [&](QSize rootSize) { return rootPicture(wallpaper, rootSize, request); });
    if (!set.ok()) return R::failure(set.error);
    return R::success(CliWords::tr("the X11 root window"));
}

}  // namespace ordelux
