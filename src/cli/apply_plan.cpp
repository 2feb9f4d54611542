// Planning an --apply run: a wallpaper per screen or one for all, and their names.
#include "cli/apply_plan.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include "cli/cli_words.h"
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
    if (perScreen && pictures > 1 && pictures != screens.size())
        return R::failure(
            CliWords::tr("%1 pictures for %2 screens: give one picture per screen, or one for all")
                .arg(pictures)
                .arg(screens.size()));
    // One picture over the screens of a desktop that holds one: what --span makes.
    if (perScreen && pictures == 1 && traits.onePictureForAllScreens) {
        options.sizeSource = SizeSource::Given;
        options.span = true;
    } else if (perScreen) {
        if (screens.isEmpty()) return R::failure(CliWords::tr("no screen to take the size from"));
        request.screens = leftToRight(screens);
        request.file = options.output;
        const bool composed = traits.onePictureForAllScreens;
        QString partsFolder;
        if (composed) {
            // Checked before the scratch folder is made, so that a refusal leaves nothing behind.
            if (!options.overwrite && QFileInfo::exists(options.output))
                return R::failure(
                    CliWords::tr("%1 exists (give --overwrite to replace it)").arg(options.output));
            // The parts are lossless and apart; the file itself is written once, whole.
            QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/ordelux-parts-XXXXXX"));
            if (!scratch.isValid())
                return R::failure(CliWords::tr("cannot make a folder in %1").arg(QDir::tempPath()));
            scratch.setAutoRemove(false);
            plan.scratchFolder = partsFolder = scratch.path();
        }
        QSet<QString> taken;
        for (qsizetype i = 0; i < request.screens.size(); ++i) {
            const ScreenArea& screen = request.screens[i];
            CliOptions forScreen = options;
            forScreen.recipe.scr_w = screen.rect.width();
            forScreen.recipe.scr_h = screen.rect.height();
            QString path = screenOutput(options.output, screen.name);
            if (composed) {
                path = partsFolder + QLatin1Char('/') + QString::number(i) + QStringLiteral(".bmp");
                forScreen.format = "bmp";
                forScreen.quality = -1;
                forScreen.lossless = false;
                forScreen.overwrite = true;
            }
            if (taken.contains(path))
                return R::failure(
                    CliWords::tr("two wallpapers would both be written to %1").arg(path));
            taken.insert(path);
            plan.tasks.append({options.inputs[pictures == 1 ? 0 : i], path, forScreen});
            request.screenFiles << path;
        }
        return R::success(plan);
    }

    const Result<QList<WallpaperTask>> planned = planWallpapers(options, screens);
    if (!planned.ok()) return R::failure(planned.error);
    plan.tasks = planned.value;
    request.file = plan.tasks[0].output;
    request.span = options.span;
    request.screens = screens;
    return R::success(plan);
}

}  // namespace ordelux
