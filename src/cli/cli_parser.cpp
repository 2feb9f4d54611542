// Parsing the command line of ordelux-cli with QCommandLineParser: the groups of options read
// in turn, then whether there is something to do.
#include "cli/cli_parser.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include "cli/cli_help.h"
#include "cli/cli_option_groups.h"
#include "cli/cli_words.h"

namespace ordelux {

namespace {

// What is asked: pictures, and a place for their wallpapers or the desktop.
Status checkWhatToDo(CliOptions& options) {
    if (options.inputs.isEmpty()) return Status::failure(CliWords::tr("no picture given"));
    if (options.apply) {
        // Several pictures go one to each screen; their count is checked against the screens.
        if (options.inputs.size() > 1 && options.sizeSource != SizeSource::Screens)
            return Status::failure(
                CliWords::tr("--apply takes one picture, or one per screen with --size screens"));
        if (!options.sizeGiven && !options.span && options.sizeSource == SizeSource::Given) {
            options.sizeSource = SizeSource::Screen;
            options.screenSizeByDefault = true;
        }
    } else if (options.output.isEmpty()) {
        return Status::failure(CliWords::tr("no output given (-o)"));
    }
    return Status::success();
}

// Qt's parser words its other faults in English only; they are said again in the user's
// language, and as Qt has them where the fault is none of these.
QString parserFault(const QString& qtWords) {
    static const QRegularExpression fault(
        QStringLiteral("^(Missing|Unexpected) value after '(.+)'\\.$"));
    const QRegularExpressionMatch match = fault.match(qtWords);
    if (!match.hasMatch()) return qtWords;
    if (match.captured(1) == QLatin1String("Missing"))
        return CliWords::tr("Missing value after '%1'.").arg(match.captured(2));
    return CliWords::tr("Unexpected value after '%1'.").arg(match.captured(2));
}

}  // namespace

std::optional<qint64> wholeNumber(const QString& text, qint64 low, qint64 high) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < low || value > high) return std::nullopt;
    return value;
}

Result<CliOptions> parseCliArguments(const QStringList& arguments) {
    using R = Result<CliOptions>;
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.addPositionalArgument(QStringLiteral("PICTURE"), QStringLiteral("pictures to work on"));
    for (const OptionGroup& group : optionGroups()) parser.addOptions(group.options);
    if (!parser.parse(QStringList{QStringLiteral("ordelux-cli")} + arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            if (const std::optional<QString> meant = nearestOptionName(unknown[0]))
                return R::failure(CliWords::tr("unknown option %1; did you mean %2?")
                                      .arg(dashed(unknown[0]), dashed(*meant)));
            return R::failure(CliWords::tr("unknown option %1").arg(dashed(unknown[0])));
        }
        return R::failure(parserFault(parser.errorText()));
    }

    CliOptions options;
    options.help = parser.isSet(QStringLiteral("help"));
    options.version = parser.isSet(QStringLiteral("version"));
    options.inputs = parser.positionalArguments();
    const GivenOptions given(parser);
    // In this order, so that of several faults the same one is told first.
    for (Status (*read)(const GivenOptions&, CliOptions&) :
         {readOutputPath, readFrameOptions, readStepOptions, readRunningOptions,
          readFormatOptions, readSlideshowOptions}) {
        const Status status = read(given, options);
        if (!status.ok()) return R::failure(status.error);
    }
    if (options.help || options.version) return R::success(options);
    if (options.slideshow.command != SlideshowCommand::None) return R::success(options);
    const Status todo = checkWhatToDo(options);
    if (!todo.ok()) return R::failure(todo.error);
    return R::success(options);
}

}  // namespace ordelux
