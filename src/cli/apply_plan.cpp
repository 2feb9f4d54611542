// Planning an --apply run: a wallpaper per screen or one for all, and their names.
#include "cli/apply_plan.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include "cli/plan_error.h"
#include "desktops/applied_files.h"
#include "desktops/desktop_traits.h"

namespace ordelux {

Result<AppliedPlan> planAppliedWallpapers(CliOptions options, const QList<ScreenArea>& screens,
                                          DesktopKind desktop) {
    using R = Result<AppliedPlan>;
    AppliedPlan plan;
    ApplyRequest& request = plan.request;
    request.gapColour = options.recipe.backdrop == Backdrop::Colour
                            ? options.recipe.backgroundColour
                            : qRgb(0, 0, 0);
    request.format = options.format;
    request.quality = options.quality;
    request.lockScreen = options.lockScreen;
    if (options.output.isEmpty()) {
        options.output = appliedWallpaperFile(options.format, desktop);
        options.overwrite = true;
        // Our own file, in a folder checked to be the user's alone: replaced only as theirs.
        options.replaceOwnFileOnly = true;
    }

    const DesktopTraits& traits = traitsOf(desktop);
    const bool perScreen = options.sizeSource == SizeSource::Screens ||
                           (options.screenSizeByDefault && traits.wayland && screens.size() > 1);
    const qsizetype pictures = options.inputs.size();
    if (perScreen && pictures > 1 && pictures != screens.size()) {
        Failure mismatch(PlanError::PicturesForScreens);
        mismatch.count = pictures;
        mismatch.limit = screens.size();
        return R::failure(std::move(mismatch));
    }
    // One picture over the screens of a desktop that holds one: what --span makes.
    if (perScreen && pictures == 1 && traits.onePictureForAllScreens) {
        options.sizeSource = SizeSource::Given;
        options.span = true;
    } else if (perScreen) {
        if (screens.isEmpty()) return R::failure(PlanError::NoScreen);
        request.screens = leftToRight(screens);
        request.file = options.output;
        const bool composed = traits.onePictureForAllScreens;
        QString partsFolder;
        if (composed) {
            // Checked before the scratch folder is made, so that a refusal leaves nothing behind.
            if (!options.overwrite && QFileInfo::exists(options.output))
                return R::failure(aboutPath(PlanError::ComposedExists, options.output));
            // The parts are lossless and apart; the file itself is written once, whole.
            QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/ordelux-parts-XXXXXX"));
            if (!scratch.isValid())
                return R::failure(aboutPath(PlanError::NoScratchFolder, QDir::tempPath()));
            scratch.setAutoRemove(false);
            plan.scratchFolder = partsFolder = scratch.path();
        }
        QSet<QString> taken;
        for (qsizetype i = 0; i < request.screens.size(); ++i) {
            const ScreenArea& screen = request.screens[i];
            WallpaperRecipe forScreen = options.recipe;
            forScreen.scr_w = screen.rect.width();
            forScreen.scr_h = screen.rect.height();
            QString path = screenOutput(options.output, screen.name);
            WallpaperOutput output = wallpaperOutput(options, path);
            if (composed) {
                // A lossless part, ours to replace: the composed file is the one kept.
                path = partsFolder + QLatin1Char('/') + QString::number(i) + QStringLiteral(".bmp");
                output = {path, "bmp", -1,
                          options.replaceOwnFileOnly ? AtTheName::ReplaceOwnOnly : AtTheName::Replace,
                          false};
            }
            if (taken.contains(path))
                return R::failure(aboutPath(PlanError::SharedScreenOutput, path));
            taken.insert(path);
            plan.tasks.append({options.inputs[pictures == 1 ? 0 : i], output, forScreen});
            request.screenFiles << path;
        }
        return R::success(plan);
    }

    const Result<QList<WallpaperTask>> planned = planWallpapers(options, screens);
    if (!planned.ok()) return R::failure(planned.error);
    plan.tasks = planned.value;
    request.file = plan.tasks[0].output.path;
    request.span = options.span;
    request.screens = screens;
    return R::success(plan);
}

}  // namespace ordelux
