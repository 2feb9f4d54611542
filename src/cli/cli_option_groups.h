// The parser's parts, one per group of options: each reads its group into CliOptions or says
// what is wrong with it. Private to the parser.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <optional>

#include "cli/cli_options.h"
#include "core/result.h"

namespace ordelux {

// What the user gave, as the parts read it.
class GivenOptions {
  public:
    explicit GivenOptions(const QCommandLineParser& parser) : parser_(parser) {}
    bool given(const char* name) const { return parser_.isSet(QString::fromLatin1(name)); }
    QString value(const char* name) const { return parser_.value(QString::fromLatin1(name)); }
    // How many times the option was given, for the ones that must come once.
    int count(const char* name) const {
        return int(parser_.optionNames().count(QString::fromLatin1(name)));
    }
    int valueCount(const char* name) const {
        return int(parser_.values(QString::fromLatin1(name)).size());
    }

  private:
    const QCommandLineParser& parser_;
};

// A whole number within [low, high], or none.
std::optional<qint64> wholeNumber(const QString& text, qint64 low, qint64 high);

// -o.
Status readOutputPath(const GivenOptions& given, CliOptions& options);
// --size, --preset, --span.
Status readFrameOptions(const GivenOptions& given, CliOptions& options);
// The steps in their order: --autocut; --stretch, --fit, --fill; --place, --taskbar; --crop;
// --tile, --background.
Status readStepOptions(const GivenOptions& given, CliOptions& options);
// --overwrite, --skip-existing (after -o), --apply, -q, -j.
Status readRunningOptions(const GivenOptions& given, CliOptions& options);
// --format (or the output's extension), --quality, --lossless; after -o and the inputs.
Status readFormatOptions(const GivenOptions& given, CliOptions& options);

// --slideshow, --every, --shuffle, --foreground, --next, --previous, --dark; last.
Status readSlideshowOptions(const GivenOptions& given, CliOptions& options);

}  // namespace ordelux
