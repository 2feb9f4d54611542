// Reading the frame's options of ordelux-cli: its size given, one of the window's sizes, or
// taken from the screens.
#include <QRegularExpression>

#include "cli/cli_option_groups.h"
#include "cli/cli_words.h"
#include "imageio/picture_limits.h"
#include "placement/presets.h"

namespace ordelux {

namespace {

// Turns --size, --preset and --span into the frame's size in the recipe, or into a source to take
// that size from. readFrameOptions first counts the two size options, then copies a preset's sides
// or hands the text of --size to readSize. A size in numbers sets scr_w, scr_h and sizeGiven,
// while the words screen and screens set only sizeSource. The first bad value ends the reading
// with a failure that quotes it.
Status readSize(const QString& v, CliOptions& options) {
    if (v == QLatin1String("screen")) {
        options.sizeSource = SizeSource::Screen;
        return Status::success();
    }
    if (v == QLatin1String("screens")) {
        options.sizeSource = SizeSource::Screens;
        return Status::success();
    }
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)[xX](\\d+)$"));
    const auto match = pattern.match(v);
    // Every side up to the largest picture that loads, so the canvas fits in memory.
    const auto side = [&match](int group) {
        return match.hasMatch() ? wholeNumber(match.captured(group), 1, kMaxPictureSide)
                                : std::nullopt;
    };
    // Without a match both sides are empty, so the one test below covers bad syntax and a side out
    // of range: 0x1080 fits the pattern but fails the lower bound of 1.
    const auto w = side(1);
    const auto h = side(2);
    if (!w || !h)
        return Status::failure(
            CliWords::tr("--size takes WxH, 1 to %1 each, screen or screens, not %2")
                .arg(QString::number(kMaxPictureSide), v));
    options.recipe.scr_w = std::int32_t(*w);
    options.recipe.scr_h = std::int32_t(*h);
    options.sizeGiven = true;
    return Status::success();
}

}  // namespace

Status readFrameOptions(const GivenOptions& given, CliOptions& options) {
    // The two counts are added, so a pair of --size and --preset is refused just as a repeated
    // option is.
    const int sizeCount = given.valueCount("size") + given.valueCount("preset");
    if (sizeCount > 1) return Status::failure(CliWords::tr("give --size or --preset once"));
    if (given.given("preset")) {
        const QString v = given.value("preset");
        const auto position = wholeNumber(v, kFirstPreset, kLastPreset);
        if (!position) return Status::failure(CliWords::tr("--preset takes 1 to 8, not %1").arg(v));
        // The preset is used without a test of its own, because the number has just been held
        // between kFirstPreset and kLastPreset.
        const auto preset = presetAt(int(*position));
        options.recipe.scr_w = preset->scr_w;
        options.recipe.scr_h = preset->scr_h;
        options.sizeGiven = true;
    } else if (given.given("size")) {
        const Status size = readSize(given.value("size"), options);
        if (!size.ok()) return size;
    }
    options.span = given.given("span");
    // The word forms count as a size too: --span with --size screens is refused.
    if (options.span && sizeCount > 0)
        return Status::failure(
            CliWords::tr("--span takes its size from the screens; give no --size or --preset"));
    return Status::success();
}

}  // namespace ordelux
