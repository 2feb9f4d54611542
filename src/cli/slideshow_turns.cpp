// The slideshow's turns: drawing the next pictures, making their wallpapers a turn ahead into
// the data folder by the plan of --apply, and putting them on the desktop.
#include "cli/slideshow_turns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "cli/apply_plan.h"
#include "cli/cli_parser.h"
#include "cli/cli_words.h"
#include "desktops/applied_files.h"
#include "desktops/dark_wallpaper.h"
#include "desktops/data_folder.h"
#include "desktops/desktop_traits.h"
#include "desktops/desktop_wallpaper.h"
#include "imageio/encoders/written_format.h"
#include "imageio/file_path.h"
#include "imageio/picture_errors.h"
#include "imageio/picture_header.h"
#include "wallpaper/wallpaper_error.h"

namespace ordelux {

namespace {

QString dataFolder() { return QFileInfo(appliedWallpaperPath("bmp")).path(); }

QString turnFile(const char* kind, qint64 id, const QByteArray& format) {
    return dataFolder() + QStringLiteral("/slideshow-") + QLatin1String(kind) +
           QString::number(id) + QLatin1Char('.') + usualExtensionOf(format);
}

const QRegularExpression& turnFileName() {
    static const QRegularExpression name(
        QStringLiteral("^slideshow-(?:dark-)?(\\d+)(?:-[^/]*)?\\.[a-z]+$"));
    return name;
}

QString inFolder(const QString& folder, const QString& name) {
    return folder + QLatin1Char('/') + name;
}

// The next usable picture of a sequence, by its path; a failure when the folder has none.
// Those passed over join `bad`.
Result<QString> drawFrom(PictureSequence& sequence, bool shuffle, QSet<QString>& bad) {
    QStringList skipped;
    const auto listing = [&] { return folderPictureNames(sequence.folder); };
    const auto usable = [&](const QString& name) {
        const QString path = inFolder(sequence.folder, name);
        return !bad.contains(path) && readPictureHeader(path).format != PictureFormat::None;
    };
    const std::optional<QString> name =
        drawPicture(sequence, shuffle, *QRandomGenerator::global(), listing, usable, skipped);
    for (const QString& passed : skipped) {
        const QString path = inFolder(sequence.folder, passed);
        if (bad.contains(path)) continue;
        sayWarning(CliWords::tr("%1 is missing or damaged; passed over").arg(displayedPath(path)));
        bad.insert(path);
    }
    if (!name)
        return Result<QString>::failure(aboutPath(
            listing().isEmpty() ? SlideshowError::NoPictures : SlideshowError::NoPicturesLeft,
            sequence.folder));
    return Result<QString>::success(inFolder(sequence.folder, *name));
}

// How many pictures one turn shows: one for each screen with --size screens, else one.
int picturesPerTurn(const CliOptions& recipe, const RunPlace& run) {
    return recipe.sizeSource == SizeSource::Screens ? std::max<int>(1, int(run.screens.size())) : 1;
}

bool madeFor(const WallpaperTask& task) {
    const PictureHeader made = readPictureHeader(task.output.path);
    return made.size == QSize(task.recipe.scr_w, task.recipe.scr_h);
}

// A plan whose screens' parts are composed into its one file (GNOME, Cinnamon, MATE), once that
// file is made: shown as it is, spanned, its scratch folder of parts gone.
void asComposed(AppliedPlan& plan) {
    QDir(plan.scratchFolder).removeRecursively();
    plan.scratchFolder.clear();
    plan.request.screenFiles.clear();
    plan.request.span = true;
}

// The plan of the pictures' wallpapers at this file, made unless they are there already. A
// picture whose wallpaper could not be made is added to `failedPictures`.
Result<AppliedPlan> planAndMake(const SlideshowState& state, const QStringList& pictures,
                                const QString& file, const RunPlace& run,
                                QStringList& failedPictures) {
    using R = Result<AppliedPlan>;
    Result<CliOptions> options = turnOptions(state, pictures);
    if (!options.ok()) return R::failure(options.error);
    options.value.output = file;
    options.value.overwrite = true;
    options.value.replaceOwnFileOnly = true;
    Result<AppliedPlan> plan = planAppliedWallpapers(options.value, run.screens, run.desktop);
    if (!plan.ok()) return plan;
    // A composed turn is made whole a turn ahead too: its change is one apply of its file.
    const bool composed = !plan.value.scratchFolder.isEmpty();
    if (composed && readPictureHeader(file).size == boundingBox(plan.value.request.screens).size()) {
        asComposed(plan.value);
        return plan;
    }
    bool ready = !composed;
    for (const WallpaperTask& task : plan.value.tasks) ready = ready && madeFor(task);
    if (ready) return plan;
    if (const Status folder = prepareDataFolder(dataFolder()); !folder.ok())
        return R::failure(folder.error);
    // Whatever is at a name now is an unfinished making of this turn.
    for (const WallpaperTask& task : plan.value.tasks) QFile::remove(task.output.path);
    QList<Failure> failures;
    if (runBatch(options.value, plan.value.tasks, &failures) > 0) {
        // Only a picture that does not load is passed over; a disk that is full is no reason to
        // give up a picture.
        for (qsizetype i = 0; i < plan.value.tasks.size(); ++i) {
            const QString& input = plan.value.tasks[i].input;
            if ((failures[i].as<LoadError>() || failures[i].is(WallpaperError::NotLoaded)) &&
                !failedPictures.contains(input))
                failedPictures << input;
        }
        if (!plan.value.scratchFolder.isEmpty()) QDir(plan.value.scratchFolder).removeRecursively();
        return R::failure(SlideshowError::TurnNotMade);
    }
    if (composed) {
        const Status joined = composeScreens(plan.value.request);
        if (!joined.ok()) {
            QDir(plan.value.scratchFolder).removeRecursively();
            QFile::remove(file);
            return R::failure(joined.error);
        }
        asComposed(plan.value);
    }
    return plan;
}

// The turn's wallpapers, made: a picture that fails is passed over for another.
Result<AppliedPlan> makeLight(SlideshowState& state, SlideshowTurn& turn, TurnPlace& place) {
    using R = Result<AppliedPlan>;
    const Result<CliOptions> recipe = turnOptions(state, {QStringLiteral("-")});
    if (!recipe.ok()) return R::failure(recipe.error);
    const int wanted = picturesPerTurn(recipe.value, place.run);
    // The screens may be more or fewer than when the turn was drawn.
    while (turn.pictures.size() > wanted) turn.pictures.removeLast();
    for (;;) {
        while (turn.pictures.size() < wanted) {
            const Result<QString> drawn = drawFrom(state.pictures, state.shuffle, place.bad);
            if (!drawn.ok()) return R::failure(drawn.error);
            turn.pictures << drawn.value;
        }
        QStringList failed;
        Result<AppliedPlan> plan = planAndMake(state, turn.pictures,
                                               turnFile("", turn.id, recipe.value.format),
                                               place.run, failed);
        if (plan.ok() || failed.isEmpty()) return plan;
        for (const QString& picture : failed) {
            sayWarning(CliWords::tr("%1 is missing or damaged; passed over").arg(displayedPath(picture)));
            place.bad.insert(picture);
            turn.pictures.removeAll(picture);
        }
    }
}

// The dark style's wallpaper of the turn, where the desktop has one; none otherwise.
std::optional<AppliedPlan> makeDark(SlideshowState& state, SlideshowTurn& turn, TurnPlace& place) {
    if (!state.dark || turn.dark.isEmpty()) return std::nullopt;
    if (place.run.desktop != DesktopKind::Gnome && place.run.desktop != DesktopKind::Cinnamon)
        return std::nullopt;
    const QByteArray format = turnOptions(state, {QStringLiteral("-")}).value.format;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        QStringList failed;
        Result<AppliedPlan> plan = planAndMake(state, {turn.dark},
                                               turnFile("dark-", turn.id, format), place.run, failed);
        if (plan.ok()) return plan.value;
        if (failed.isEmpty()) {
            sayFailure(plan.error);
            return std::nullopt;
        }
        place.bad.insert(turn.dark);
        const Result<QString> drawn = drawFrom(*state.dark, state.shuffle, place.bad);
        if (!drawn.ok()) {
            sayFailure(drawn.error);
            return std::nullopt;
        }
        turn.dark = drawn.value;
    }
    return std::nullopt;
}

}  // namespace

// A file's modification time in ms, -1 when there is none.
qint64 modifiedMs(const QString& path) {
    const QFileInfo file(path);
    return file.exists() ? file.lastModified().toMSecsSinceEpoch() : -1;
}

QSet<QString> stillPassedOver(SlideshowState& state) {
    QSet<QString> still;
    for (auto it = state.passedOver.begin(); it != state.passedOver.end();) {
        if (modifiedMs(it.key()) == it.value()) {
            still.insert(it.key());
            ++it;
        } else {
            it = state.passedOver.erase(it);
        }
    }
    return still;
}

void rememberPassedOver(SlideshowState& state, const QSet<QString>& passedOver) {
    for (const QString& path : passedOver)
        if (!state.passedOver.contains(path)) state.passedOver.insert(path, modifiedMs(path));
}

void sayFailure(const Failure& failure) {
    print(stderr, QStringLiteral("ordelux-cli: ") + failureWords(failure) + QLatin1Char('\n'));
}

void sayWarning(const QString& words) {
    print(stderr, QStringLiteral("ordelux-cli: ") + CliWords::tr("warning: %1").arg(words) +
                      QLatin1Char('\n'));
}

Result<CliOptions> turnOptions(const SlideshowState& state, const QStringList& pictures) {
    return parseCliArguments(state.recipeArguments + QStringList{QStringLiteral("--apply")} +
                             pictures);
}

Result<SlideshowTurn> drawTurn(SlideshowState& state, TurnPlace& place) {
    using R = Result<SlideshowTurn>;
    const Result<CliOptions> recipe = turnOptions(state, {QStringLiteral("-")});
    if (!recipe.ok()) return R::failure(recipe.error);
    SlideshowTurn turn;
    turn.id = state.nextTurnId++;
    for (int i = picturesPerTurn(recipe.value, place.run); i > 0; --i) {
        const Result<QString> drawn = drawFrom(state.pictures, state.shuffle, place.bad);
        if (!drawn.ok()) return R::failure(drawn.error);
        turn.pictures << drawn.value;
    }
    if (state.dark) {
        const Result<QString> drawn = drawFrom(*state.dark, state.shuffle, place.bad);
        if (!drawn.ok()) return R::failure(drawn.error);
        turn.dark = drawn.value;
    }
    return R::success(turn);
}

Status makeTurn(SlideshowState& state, SlideshowTurn& turn, TurnPlace& place) {
    const Result<AppliedPlan> light = makeLight(state, turn, place);
    if (!light.ok()) return Status::failure(light.error);
    makeDark(state, turn, place);
    return Status::success();
}

Status showTurn(SlideshowState& state, SlideshowTurn& turn, TurnPlace& place) {
    const Result<AppliedPlan> light = makeLight(state, turn, place);
    if (!light.ok()) return Status::failure(light.error);
    const Result<CliOptions> options = turnOptions(state, turn.pictures);
    CliOptions shown = options.value;
    shown.output = light.value.request.file;
    if (applyWallpaper(shown, light.value, place.run.desktop) != 0)
        return Status::failure(SlideshowError::TurnNotShown);
    if (!state.dark || turn.dark.isEmpty()) return Status::success();
    if (const std::optional<AppliedPlan> dark = makeDark(state, turn, place)) {
        const Status set = setDarkWallpaper(dark->request.file, place.run.desktop);
        if (!set.ok()) sayWarning(failureWords(set.error));
    } else if (place.run.desktop != DesktopKind::Gnome &&
               place.run.desktop != DesktopKind::Cinnamon) {
        Failure none(SlideshowError::NoDarkStyle);
        none.detail = desktopOptionName(place.run.desktop);
        sayWarning(failureWords(none));
    }
    return Status::success();
}

void removeOldTurnFiles(const SlideshowState& state) {
    QSet<qint64> kept;
    if (state.shown) kept.insert(state.shown->id);
    if (!state.coming.isEmpty()) kept.insert(state.coming.last().id);
    const QDir folder(dataFolder());
    for (const QString& name : folder.entryList(QDir::Files)) {
        const QRegularExpressionMatch match = turnFileName().match(name);
        if (match.hasMatch() && !kept.contains(match.captured(1).toLongLong()))
            QFile::remove(folder.absoluteFilePath(name));
    }
}

void removeTurnFilesBut(const std::optional<SlideshowTurn>& kept) {
    SlideshowState only;
    only.shown = kept;
    removeOldTurnFiles(only);
}

}  // namespace ordelux
