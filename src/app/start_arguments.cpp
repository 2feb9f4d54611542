// The window's command line: one optional picture, --help and --version.
#include "app/start_arguments.h"

#include <QFileInfo>

namespace ordelux {

// Sorts the arguments in one pass into an action, warnings and picture names, then keeps the first
// picture as an absolute path. The program calls it twice: before Qt starts, when only the action
// counts and warnings about Qt's own options go unprinted, and again once Qt has taken those out.
// Unknown options and extra pictures produce warnings, never a failure.
StartRequest parseStartArguments(const QStringList& arguments) {
    StartRequest request;
    QStringList pictures;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded &&
                   (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            request.action = StartRequest::Action::ShowHelp;
            // Returning at once lets the first of --help and --version win, whatever follows it.
            return request;
        } else if (!optionsEnded && argument == QLatin1String("--version")) {
            request.action = StartRequest::Action::ShowVersion;
            return request;
        } else if (!optionsEnded && argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
            request.warnings << QStringLiteral("unknown option %1, ignored").arg(argument);
        } else if (!argument.isEmpty()) {
            // A lone "-" and, after the first "--", even a second "--" end up here as picture
            // names.
            pictures << argument;
        }
    }
    if (pictures.size() > 1)
        request.warnings << QStringLiteral("%1 pictures given; opening only the first, %2")
                                .arg(pictures.size())
                                .arg(pictures.first());
    // The caption shows a full path, as after the open dialog.
    if (!pictures.isEmpty()) request.picture = QFileInfo(pictures.first()).absoluteFilePath();
    return request;
}

QString usageText() {
    return QStringLiteral(
        "Usage: ordelux [PICTURE]\n"
        "Makes a wallpaper of an exact screen size from a picture, in a window.\n"
        "\n"
        "  PICTURE      open this picture at start (GIF, BMP, JPEG, PNG, WebP, HEIC/HEIF, AVIF,\n"
        "               JPEG XL or TIFF)\n"
        "  -h, --help   show this text and exit\n"
        "  --version    show the version and exit\n"
        "\n"
        "The same work without a window: ordelux-cli --help\n");
}

// ORDELUX_VERSION has to be a string literal, as it is joined to its neighbours at compile time.
QString versionText() { return QStringLiteral("ordelux " ORDELUX_VERSION "\n"); }

}  // namespace ordelux
