// Reading where ordelux-cli writes, in which format and quality, and how it runs.
#include <QFileInfo>

#include "cli/cli_option_groups.h"
#include "cli/cli_words.h"
#include "desktops/applied_files.h"
#include "desktops/desktop_traits.h"
#include "imageio/file_path.h"
#include "imageio/picture_writer.h"

namespace ordelux {

namespace {

// The format: --format, else the output file's extension, else BMP (PNG for the file --apply
// keeps itself).
Status readFormat(const GivenOptions& given, CliOptions& options) {
    const QString known = writtenExtensions().join(QStringLiteral(", "));
    // Stays empty until --format or the extension names a format, so the checks below can tell a
    // choice from the fallback.
    std::optional<QByteArray> chosen;
    if (given.given("format")) {
        chosen = writtenFormatNamed(given.value("format"));
        if (!chosen)
            return Status::failure(CliWords::tr("--format takes bmp, png, jpeg or webp, not %1")
                                       .arg(given.value("format")));
    }
    // Pictures applied one per screen are written beside -o, named after their screens.
    const bool onePerScreen = options.apply && options.sizeSource == SizeSource::Screens;
    // A path found to be a directory is not a file name, so a dot in a folder's name is not read
    // as an extension. One picture per screen counts as a file name for any number of inputs.
    const bool outputIsFile = !options.output.isEmpty() &&
                              (options.inputs.size() <= 1 || onePerScreen) &&
                              examinePath(options.output) != PathKind::Directory;
    // Several wallpapers go into a folder: a name of a picture file there is a slip, not a
    // folder to make.
    if (!options.output.isEmpty() && options.inputs.size() > 1 && !onePerScreen &&
        examinePath(options.output) != PathKind::Directory) {
        // Only a suffix that names a written format is refused; "walls.v2" passes as a folder
        // name.
        if (writtenFormatNamed(QFileInfo(options.output).suffix()))
            return Status::failure(
                CliWords::tr("-o %1 names a .%2 file, but %3 pictures are written into a folder: "
                             "give a folder")
                    .arg(options.output, QFileInfo(options.output).suffix())
                    .arg(options.inputs.size()));
    }
    const QString suffix = outputIsFile ? QFileInfo(options.output).suffix() : QString();
    if (!suffix.isEmpty()) {
        const auto named = writtenFormatNamed(suffix);
        // Saying the same thing twice is fine: --format png with out.png passes, and with out.jpg
        // it is refused.
        if (named && chosen && *named != *chosen)
            return Status::failure(CliWords::tr("--format %1 does not match the name %2")
                                       .arg(QString::fromLatin1(*chosen), options.output));
        // With --format given, an unknown extension is accepted and the name is kept as typed:
        // out.img is then written in the format asked for.
        if (!named && !chosen)
            return Status::failure(
                CliWords::tr("unknown extension .%1 of %2; known: %3 (or give --format)")
                    .arg(suffix, options.output, known));
        // Any disagreement has returned by now, so this only fills in a format that was not given.
        if (named) chosen = named;
    }
    // The wallpaper --apply keeps for itself is the window's: one file of one format.
    const bool ownAppliedFile = options.apply && options.output.isEmpty();
    // Reached without a choice when there is no output, when it is a folder, or when the name has
    // no extension.
    options.format = chosen.value_or(QByteArray(ownAppliedFile ? kAppliedWallpaperFormat : "bmp"));
    return Status::success();
}

}  // namespace

Status readOutputPath(const GivenOptions& given, CliOptions& options) {
    if (!given.given("output")) return Status::success();
    options.output = given.value("output");
    // An empty output stands for "no -o" in the functions below, so an explicit empty value has to
    // stop here; with --apply it would otherwise pass for a wish to use the program's own file.
    if (options.output.isEmpty()) return Status::failure(CliWords::tr("--output needs a value"));
    return Status::success();
}

// Needs the output path read before it, for the --skip-existing check. The apply flag it sets is
// in turn read by readFormat, so it has to run before readFormatOptions.
Status readRunningOptions(const GivenOptions& given, CliOptions& options) {
    options.overwrite = given.given("overwrite");
    // --skip-existing: resuming a batch; what is there already is neither replaced nor a failure.
    if (given.given("skip-existing")) {
        if (options.overwrite)
            return Status::failure(CliWords::tr("give --overwrite or --skip-existing, not both"));
        // Asks the parser directly because options.apply is not set until further down.
        if (given.given("apply") && options.output.isEmpty())
            return Status::failure(
                CliWords::tr("--skip-existing needs -o: --apply replaces its own wallpaper"));
        options.skipExisting = true;
    }
    options.apply = given.given("apply");
    options.lockScreen = given.given("lock-screen");
    if (options.lockScreen && !options.apply)
        return Status::failure(CliWords::tr("--lock-screen goes with --apply"));
    if (given.given("desktop")) {
        options.desktop = given.value("desktop");
        // The lookup serves only as a check; what is kept is the name as typed.
        if (!desktopCalled(options.desktop))
            return Status::failure(
                CliWords::tr("--desktop takes %1, not %2").arg(desktopNames(), options.desktop));
    }
    options.quiet = given.given("quiet");
    if (given.given("jobs")) {
        const QString v = given.value("jobs");
        // The range keeps the cast to int lossless. A typed 0 is refused, as 0 in options.jobs
        // means that no number was given.
        const auto n = wholeNumber(v, 1, 1024);
        if (!n) return Status::failure(CliWords::tr("--jobs takes 1 to 1024, not %1").arg(v));
        options.jobs = int(*n);
    }
    return Status::success();
}

// The format is settled first, since whether --quality and --lossless are allowed depends on it.
Status readFormatOptions(const GivenOptions& given, CliOptions& options) {
    const Status format = readFormat(given, options);
    if (!format.ok()) return format;
    // Dereferenced without a check, so each name that readFormat can leave in options.format, its
    // two fallbacks included, must be in the table of written formats.
    const bool lossy = writtenFormatCalled(options.format)->takesQuality;
    if (given.given("quality")) {
        const QString v = given.value("quality");
        const auto q = wholeNumber(v, 1, 100);
        if (!q) return Status::failure(CliWords::tr("--quality takes 1 to 100, not %1").arg(v));
        if (!lossy)
            return Status::failure(CliWords::tr("--quality is for jpeg and webp, not %1")
                                       .arg(QString::fromLatin1(options.format)));
        options.quality = int(*q);
    }
    if (given.given("lossless")) {
        // A negative losslessQuality marks a format that does not take --lossless.
        if (writtenFormatCalled(options.format)->losslessQuality < 0)
            return Status::failure(CliWords::tr("--lossless is for webp, not %1")
                                       .arg(QString::fromLatin1(options.format)));
        if (given.given("quality"))
            return Status::failure(CliWords::tr("give --quality or --lossless, not both"));
        options.lossless = true;
    }
    // Lossless and the default quality are the written formats' table's, as the window's.
    const WrittenFormat& written = *writtenFormatCalled(options.format);
    // Goes in before qualityToWrite, which thus receives the lossless value, the user's 1 to 100,
    // or the -1 that stands for no choice.
    if (options.lossless) options.quality = written.losslessQuality;
    options.quality = qualityToWrite(written, options.quality);
    return Status::success();
}

}  // namespace ordelux
