// The wallpaper of a picture: trim, scale, place, crop, compose.
#include "wallpaper/make_wallpaper.h"

#include "imageio/picture_memory.h"
#include "picture_ops/auto_cut.h"
#include "picture_ops/compose.h"
#include "picture_ops/composition.h"
#include "placement/quick_placement.h"
#include "surface/surface.h"
#include "workspace/picture_steps.h"

namespace ordelux {

namespace {

Result<Wallpaper> failed(WallpaperError error, QSize size) {
    Failure failure(error);
    failure.width = size.width();
    failure.height = size.height();
    return Result<Wallpaper>::failure(std::move(failure));
}

void warnOnce(QList<WallpaperWarning>& warnings, WallpaperWarning warning) {
    if (!warnings.contains(warning)) warnings << warning;
}

// The auto cut, when asked.
QImage trimmedPicture(const QImage& picture, const WallpaperRecipe& recipe, int threads,
                      QList<WallpaperWarning>& warnings) {
    WorkState state;
    setPicture(state, picture);
    if (!recipe.autoCutValue) return state.img;
    SilentCutObserver observer;
    const auto edges =
        scanEdges(state.img, autoCutTolerance(*recipe.autoCutValue), observer, threads);
    // The picture is held until the wallpaper is made: the cut shares its pixels, whatever part
    // is kept, instead of copying them into fresh memory.
    if (edges)
        setPicture(state, cutSharing(state.img, *edges));
    else
        warnOnce(warnings, WallpaperWarning::NoBorderToCut);
    return state.img;
}

void place(WorkState& state, const WallpaperRecipe& recipe) {
    switch (recipe.placement) {
        case Placement::TopLeft:
            placeTopLeft(state);
            break;
        case Placement::Centre:
            placeCentre(state);
            break;
        case Placement::At:
            state.pos_x = recipe.place_x;
            state.pos_y = recipe.place_y;
            break;
    }
    for (int lift = 0; lift < recipe.taskbarLifts; ++lift) liftForTaskbar(state);
}

QImage composed(const WorkState& state, const QImage& trimmed, const WallpaperRecipe& recipe,
                int threads) {
    if (recipe.tile)
        return tiledWallpaper(state.img, state.scr_w, state.scr_h, state.pos_x, state.pos_y);
    // The blurred backdrop is the trimmed picture as a whole, whatever the steps made of it.
    if (recipe.backdrop == Backdrop::Blur)
        return wallpaperOnBackdrop(state.img,
                                   blurredBackdrop(trimmed, state.scr_w, state.scr_h, threads),
                                   state.pos_x, state.pos_y);
    if (recipe.backgroundColour != qRgb(0, 0, 0))
        return wallpaperOnColour(state.img, state.scr_w, state.scr_h, state.pos_x, state.pos_y,
                                 recipe.backgroundColour);
    return composeWallpaperSharing(state.img, state.scr_w, state.scr_h, state.pos_x, state.pos_y);
}

// The picture placed on the frame's plain colour, the part of it inside the frame kept (shared
// where it is RGB32, as the canvas would take it otherwise); none for a composition that is not
// on a plain colour, or without the memory for the part.
std::optional<PictureOnColour> onPlainColour(const WorkState& state, const WallpaperRecipe& recipe,
                                             bool& noMemory) {
    if (recipe.tile || recipe.backdrop == Backdrop::Blur) return std::nullopt;
    PictureOnColour framed;
    framed.frame = QSize(state.scr_w, state.scr_h);
    framed.colour = recipe.backgroundColour | 0xff000000u;  // as the canvas is filled
    if (state.img.isNull()) return framed;
    const QRect inside = clippedRect(state.pos_x, state.pos_y, state.img.width(),
                                     state.img.height(), state.scr_w, state.scr_h);
    if (inside.isEmpty()) return framed;
    const QRect part = inside.translated(-state.pos_x, -state.pos_y);
    framed.picture = state.img.format() == QImage::Format_RGB32
                         ? sharedPart(state.img, part)
                         : state.img.copy(part).convertToFormat(QImage::Format_RGB32);
    if (framed.picture.isNull()) {
        noMemory = true;
        return std::nullopt;
    }
    framed.at = inside.topLeft();
    return framed;
}

// The steps after the auto cut, for one frame of the recipe's size; nothing made on failure.
// A picture `alreadyScaled` comes out of the scaling: its step is skipped.
Result<Wallpaper> makeFrame(const QImage& trimmed, const WallpaperRecipe& recipe, int threads,
                    QSize fullSize, QList<WallpaperWarning>& warnings, bool alreadyScaled = false,
                    FlatFrame flat = FlatFrame::Made) {
    WorkState state;
    setPicture(state, trimmed);
    state.scr_w = recipe.scr_w;
    state.scr_h = recipe.scr_h;
    const QSize frame(state.scr_w, state.scr_h);
    if (alreadyScaled) {
        if (recipe.scaling == Scaling::Stretch) state.pos_x = state.pos_y = 0;
    } else {
        // A thin picture filling a wide frame would ask for gigabytes: refused as the window
        // does.
        const ScaleStep scaled = scaleToTarget(state, recipe.scaling, fullSize, threads);
        if (scaled.outcome == ScaleStep::Outcome::TooLarge)
            return failed(WallpaperError::ScaledTooLarge, scaled.size);
        if (scaled.outcome == ScaleStep::Outcome::NoMemory)
            return failed(WallpaperError::NoMemory, frame);
    }
    place(state, recipe);
    if (recipe.crop && !cropToFrame(state))
        warnOnce(warnings, WallpaperWarning::NothingInsideFrame);
    Wallpaper out;
    if (flat == FlatFrame::LeftUnmade) {
        bool noMemory = false;
        out.onColour = onPlainColour(state, recipe, noMemory);
        if (noMemory) return failed(WallpaperError::NoMemory, frame);
        if (out.onColour) return Result<Wallpaper>::success(std::move(out));
    }
    out.picture = composed(state, trimmed, recipe, threads);
    if (out.picture.isNull()) return failed(WallpaperError::NoMemory, frame);
    return Result<Wallpaper>::success(std::move(out));
}

// Every part of a spanned frame where its screen lies, the gaps in the background colour.
Result<Wallpaper> makeSpanned(const QImage& trimmed, const WallpaperRecipe& recipe, int threads,
                      QSize fullSize, QList<WallpaperWarning>& warnings) {
    const QRgb gap = recipe.backdrop == Backdrop::Colour ? recipe.backgroundColour : qRgb(0, 0, 0);
    Surface canvas(recipe.scr_w, recipe.scr_h);
    canvas.fillBox(0, 0, recipe.scr_w, recipe.scr_h, gap);
    for (const QRect& part : recipe.spanParts) {
        WallpaperRecipe screen = recipe;
        screen.spanParts.clear();
        screen.scr_w = part.width();
        screen.scr_h = part.height();
        const Result<Wallpaper> frame = makeFrame(trimmed, screen, threads, fullSize, warnings);
        if (!frame.ok()) return frame;
        canvas.PaintPicture(frame.value.picture, part.left(), part.top());
    }
    if (canvas.Image().isNull())
        return failed(WallpaperError::NoMemory, QSize(recipe.scr_w, recipe.scr_h));
    Wallpaper out;
    out.picture = canvas.Image();
    return Result<Wallpaper>::success(std::move(out));
}

}  // namespace

std::pair<int, int> shownRowsOfScaled(QSize scaled, const WallpaperRecipe& recipe) {
    const std::pair<int, int> every{0, std::max(0, scaled.height())};
    if (recipe.tile || recipe.backdrop == Backdrop::Blur || !recipe.spanParts.isEmpty())
        return every;
    // Placed as makeFrame places the scaled picture; only its size counts for that.
    WorkState state;
    state.img_w = scaled.width();
    state.img_h = scaled.height();
    state.scr_w = recipe.scr_w;
    state.scr_h = recipe.scr_h;
    place(state, recipe);
    const QRect inside =
        clippedRect(state.pos_x, state.pos_y, scaled.width(), scaled.height(), state.scr_w,
                    state.scr_h);
    if (inside.isEmpty()) return {0, 0};
    const QRect part = inside.translated(-state.pos_x, -state.pos_y);
    return {part.top(), part.bottom() + 1};
}

Result<Wallpaper> makeWallpaperFromScaled(const QImage& scaled, const WallpaperRecipe& recipe,
                                          int threads, FlatFrame flat) {
    QList<WallpaperWarning> warnings;
    Result<Wallpaper> made = makeFrame(scaled, recipe, threads, QSize(), warnings, true, flat);
    made.value.warnings = warnings;
    return made;
}

Result<Wallpaper> makeWallpaper(const QImage& picture, const WallpaperRecipe& recipe, int threads,
                                QSize fullSize, FlatFrame flat) {
    QList<WallpaperWarning> warnings;
    const QImage trimmed = trimmedPicture(picture, recipe, threads, warnings);
    Result<Wallpaper> made = recipe.spanParts.isEmpty()
                         ? makeFrame(trimmed, recipe, threads, fullSize, warnings, false, flat)
                         : makeSpanned(trimmed, recipe, threads, fullSize, warnings);
    made.value.warnings = warnings;  // a failed wallpaper still tells what its steps found
    return made;
}

}  // namespace ordelux
