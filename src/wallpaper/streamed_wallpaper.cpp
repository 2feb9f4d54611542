// The wallpaper of a JPEG or a HEIF grid decoded in bands straight into the scaling's first pass.
#include "wallpaper/streamed_wallpaper.h"

#include "imageio/picture_loader.h"
#include "picture_ops/fit_fill.h"
#include "picture_ops/resample.h"
#include "picture_ops/scaling.h"
#include "wallpaper/shrink_on_load.h"

namespace ordelux {

namespace {

// The decoded size (1/denominator of the header's) and the scaled size the whole-picture path
// would have: the scaling's geometry is computed from the whole picture's size.
struct StreamPlan {
    int denominator = 1;
    QSize decoded;
    QSize scaled;
};
StreamPlan planOf(const PictureHeader& header, const WallpaperRecipe& recipe) {
    StreamPlan plan;
    plan.denominator = loadDenominator(recipe, true, header.size);
    plan.decoded = shrunkSize(header.size, plan.denominator);
    plan.scaled = scaledSize(recipe.scaling, header.size, QSize(recipe.scr_w, recipe.scr_h));
    return plan;
}

// The decoder's rows into the resampler, once the picture's size is the planned one.
class ResamplingSink : public PictureRowSink {
  public:
    ResamplingSink(const StreamPlan& plan, int threads, std::pair<int, int> shown)
        : plan_(plan), threads_(threads), shown_(shown) {}
    bool begin(QSize size, int decoders) override {
        if (size != plan_.decoded) return false;  // not the picture planned for: not streamed
        resampler_.emplace(size, plan_.scaled, threads_, decoders, shown_);
        return resampler_->ok();
    }
    void rows(int at, const QRgb* const* rows, int count) override {
        resampler_->add(at, rows, count);
    }
    std::pair<int, int> neededRows() const override { return resampler_->neededRows(); }
    QImage finish() { return resampler_ ? resampler_->finish() : QImage(); }

  private:
    const StreamPlan plan_;
    const int threads_;
    const std::pair<int, int> shown_;
    std::optional<RowResampler> resampler_;
};

}  // namespace

bool streamsWallpaper(const PictureHeader& header, const WallpaperRecipe& recipe) {
    // A HEIF file streams only where it is a grid of tiles, which its load finds out.
    if ((header.format != PictureFormat::Jpeg && header.format != PictureFormat::Heif) ||
        header.orientation != 1 || header.size.isEmpty())
        return false;
    if (recipe.autoCutValue || recipe.scaling == Scaling::None || !recipe.spanParts.isEmpty() ||
        recipe.backdrop == Backdrop::Blur)
        return false;
    const StreamPlan plan = planOf(header, recipe);
    // A scaled size beyond the limits is refused by the whole-picture path, in its words.
    return plan.scaled.isValid() && scaledSizeAllowed(plan.scaled) &&
           RowResampler::streams(plan.decoded, plan.scaled);
}

std::optional<Result<Wallpaper>> streamedWallpaper(const QString& path,
                                                   const PictureHeader& header,
                                                   const WallpaperRecipe& recipe, int threads,
                                                   FlatFrame flat) {
    if (!streamsWallpaper(header, recipe)) return std::nullopt;
    const StreamPlan plan = planOf(header, recipe);
    // Rows the frame leaves out (a fill's top and bottom) are neither filtered across nor down.
    ResamplingSink sink(plan, threads, shownRowsOfScaled(plan.scaled, recipe));
    QList<WallpaperWarning> loadWarnings;
    const Result<bool> streamed = LoadPictureRows(
        path, sink, wallpaperLoadOptions(plan.denominator, header.size, threads, loadWarnings));
    if (!streamed.ok() || !streamed.value) return std::nullopt;
    const QImage scaled = sink.finish();
    if (scaled.isNull()) return std::nullopt;
    Result<Wallpaper> made = makeWallpaperFromScaled(scaled, recipe, threads, flat);
    // The load's warnings come first, as where the picture is loaded whole.
    made.value.warnings = loadWarnings + made.value.warnings;
    return made;
}

}  // namespace ordelux
