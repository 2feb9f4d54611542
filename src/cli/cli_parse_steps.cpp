// Reading the options of the wallpaper's steps: trim, scale, place, crop, compose.
#include <QColor>
#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "cli/cli_option_groups.h"
#include "cli/cli_words.h"

namespace ordelux {

namespace {

// Fills options.recipe with what each step of the wallpaper is to do. readStepOptions runs the
// readers in a fixed order and stops at the first failure; readScaling has to come before
// readPlacement, which centres a fitted or filled picture when no --place is given. Crop and tile
// are set either way, while most other options leave the recipe as it was when they are not given.
// Text from the user is checked here and turned into numbers or enum values.
std::optional<QRgb> colourNamed(const QString& text) {
    // QColor also reads other lengths after the #, such as eight digits with an alpha part, so the
    // pattern admits three or six only.
    static const QRegularExpression hex(QStringLiteral("^#([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$"));
    const bool named = text != QLatin1String("transparent") &&
                       QColor::colorNames().contains(text, Qt::CaseInsensitive);
    if (!hex.match(text).hasMatch() && !named) return std::nullopt;
    return QColor(text).rgb();
}

Status readAutoCut(const GivenOptions& given, CliOptions& options) {
    if (!given.given("autocut")) return Status::success();
    const QString v = given.value("autocut");
    bool ok = false;
    const double percent = QString(v).remove(QLatin1Char('%')).toDouble(&ok);
    // The recipe counts the cut in quarters of a percent: 12.5 becomes 50, while 0.3 gives 1.2 and
    // is refused. Quarters are exact in binary, so comparing with floor is reliable here. A typed
    // nan passes both range tests but is caught by the last one, as it is unequal even to itself.
    const double quarters = percent * 4.0;
    if (!ok || quarters < 1.0 || quarters > 400.0 || quarters != std::floor(quarters))
        return Status::failure(
            CliWords::tr("--autocut takes 0.25 to 100 in quarter steps, not %1").arg(v));
    options.recipe.autoCutValue = int(quarters);
    return Status::success();
}

Status readScaling(const GivenOptions& given, CliOptions& options) {
    int scalings = 0;
    for (const auto& [name, scaling] :
         {std::pair{"stretch", Scaling::Stretch}, std::pair{"fit", Scaling::Fit},
          std::pair{"fill", Scaling::Fill}}) {
        if (!given.given(name)) continue;
        // Adds up repeats as well, so --fit --fit is refused like --fit --fill. The scaling stored
        // by the loop matters only when the sum is one.
        scalings += given.count(name);
        options.recipe.scaling = scaling;
    }
    if (scalings > 1)
        return Status::failure(CliWords::tr("give only one of --stretch, --fit, --fill"));
    return Status::success();
}

Status readPlacement(const GivenOptions& given, CliOptions& options) {
    if (given.given("place")) {
        const QString v = given.value("place");
        if (v == QLatin1String("topleft")) {
            options.recipe.placement = Placement::TopLeft;
        } else if (v == QLatin1String("center") || v == QLatin1String("centre")) {
            options.recipe.placement = Placement::Centre;
        } else {
            // Exactly two parts are needed: 10,20 and -5,0 are taken, 10 and 10,20,30 are not.
            const QStringList xy = v.split(QLatin1Char(','));
            // The bounds are those of std::int32_t, so the casts to place_x and place_y below
            // cannot lose anything.
            const qint64 low = std::numeric_limits<std::int32_t>::min();
            const qint64 high = std::numeric_limits<std::int32_t>::max();
            const auto x = xy.size() == 2 ? wholeNumber(xy[0], low, high) : std::nullopt;
            const auto y = xy.size() == 2 ? wholeNumber(xy[1], low, high) : std::nullopt;
            if (!x || !y)
                return Status::failure(
                    CliWords::tr("--place takes topleft, center or X,Y, not %1").arg(v));
            options.recipe.placement = Placement::At;
            options.recipe.place_x = std::int32_t(*x);
            options.recipe.place_y = std::int32_t(*y);
        }
    } else if (options.recipe.scaling == Scaling::Fit || options.recipe.scaling == Scaling::Fill) {
        // A picture scaled to fit or fill the frame sits best in its middle.
        options.recipe.placement = Placement::Centre;
    }
    // Read apart from --place, so the lifts can go with any placement, including the default one.
    if (given.given("taskbar")) {
        const QString v = given.value("taskbar");
        constexpr int kMostLifts = 1000000;
        const auto n = wholeNumber(v, 0, kMostLifts);
        if (!n)
            return Status::failure(
                CliWords::tr("--taskbar takes a count 0 to %1, not %2").arg(kMostLifts).arg(v));
        options.recipe.taskbarLifts = int(*n);
    }
    return Status::success();
}

// Tile is stored before --background is looked at, because the two exclude each other and the
// check below reads it back from the recipe.
Status readComposition(const GivenOptions& given, CliOptions& options) {
    options.recipe.tile = given.given("tile");
    if (!given.given("background")) return Status::success();
    const QString v = given.value("background");
    if (options.recipe.tile)
        return Status::failure(CliWords::tr("--tile covers the whole frame; give no --background"));
    // Tested before the colours, as blur selects a kind of backdrop and leaves backgroundColour
    // untouched.
    if (v == QLatin1String("blur")) {
        options.recipe.backdrop = Backdrop::Blur;
    } else if (const auto colour = colourNamed(v)) {
        options.recipe.backgroundColour = *colour;
    } else {
        return Status::failure(
            CliWords::tr("--background takes #rrggbb, #rgb, an SVG colour name or blur, not %1")
                .arg(v));
    }
    return Status::success();
}

}  // namespace

Status readStepOptions(const GivenOptions& given, CliOptions& options) {
    for (Status (*read)(const GivenOptions&, CliOptions&) :
         {readAutoCut, readScaling, readPlacement}) {
        const Status status = read(given, options);
        if (!status.ok()) return status;
    }
    options.recipe.crop = given.given("crop");
    return readComposition(given, options);
}

}  // namespace ordelux
