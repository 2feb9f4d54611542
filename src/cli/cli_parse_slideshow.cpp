// Reading the slideshow's options: --slideshow, --every, --shuffle, --foreground, --next,
// --previous, and --dark.
#include "cli/cli_option_groups.h"
#include "cli/cli_words.h"
#include "desktops/slideshow_state.h"

namespace ordelux {

namespace {

// The options of the wallpaper each turn is made by, as the user gave them.
QStringList recipeArgumentsOf(const GivenOptions& given) {
    // Options that take no value; each one given becomes a single "--name" entry.
    static const char* const flags[] = {"span", "stretch", "fit", "fill", "crop", "tile",
                                        "lossless", "lock-screen"};
    // Options with a value become two entries, "--size" then its value, so a value with spaces in
    // it stays one argument.
    static const char* const valued[] = {"size", "preset", "autocut", "place", "taskbar",
                                         "background", "format", "quality", "desktop"};
    QStringList arguments;
    for (const char* name : flags)
        if (given.given(name)) arguments << QStringLiteral("--") + QLatin1String(name);
    for (const char* name : valued)
        if (given.given(name))
            arguments << QStringLiteral("--") + QLatin1String(name) << given.value(name);
    return arguments;
}

}  // namespace

Status readSlideshowOptions(const GivenOptions& given, CliOptions& options) {
    SlideshowOptions& show = options.slideshow;
    int commands = 0;
    // The counts are added up: --next with --previous makes 2 and is refused before either is
    // read.
    for (const char* name : {"slideshow", "next", "previous"}) commands += given.count(name);
    if (commands > 1)
        return Status::failure(CliWords::tr("give one of --slideshow, --next, --previous"));
    if (given.given("next")) show.command = SlideshowCommand::Next;
    if (given.given("previous")) show.command = SlideshowCommand::Previous;
    // The words status, stop and tick are compared exactly; other text is taken as a folder. A
    // folder that is really called stop can be given as ./stop.
    if (given.given("slideshow")) {
        const QString v = given.value("slideshow");
        if (v == QLatin1String("status"))
            show.command = SlideshowCommand::Status;
        else if (v == QLatin1String("stop"))
            show.command = SlideshowCommand::Stop;
        else if (v == QLatin1String("tick"))
            show.command = SlideshowCommand::Tick;
        else {
            show.command = SlideshowCommand::Start;
            show.folder = v;
        }
    }
    // False also when no slideshow command was given, so --every on its own is refused just below.
    const bool start = show.command == SlideshowCommand::Start;
    if (!start && (given.given("every") || given.given("shuffle") || given.given("foreground")))
        return Status::failure(
            CliWords::tr("--every, --shuffle and --foreground go with --slideshow FOLDER"));
    if (given.given("every")) {
        const QString v = given.value("every");
        const std::optional<qint64> seconds = parseDuration(v);
        if (!seconds)
            return Status::failure(
                CliWords::tr("--every takes a time such as 90s, 15m or 2h (1s to 366d), not %1")
                    .arg(v));
        show.intervalSeconds = *seconds;
    }
    show.shuffle = given.given("shuffle");
    show.foreground = given.given("foreground");
    // A start takes the value as its dark folder, while a run with --apply takes it as
    // options.dark. A start is looked at first; if --apply was given too, the check further down
    // refuses the pair.
    if (given.given("dark")) {
        if (start)
            show.darkFolder = given.value("dark");
        else if (options.apply)
            options.dark = given.value("dark");
        else
            return Status::failure(
                CliWords::tr("--dark goes with --apply or --slideshow FOLDER"));
    }
    // An ordinary run ends here, before the check that would refuse its pictures and output.
    if (show.command == SlideshowCommand::None) return Status::success();
    // This looks at what other readers stored in options, so parseCliArguments calls this reader
    // last.
    if (!options.inputs.isEmpty() || !options.output.isEmpty() || options.apply ||
        options.overwrite || options.skipExisting)
        return Status::failure(CliWords::tr(
            "a slideshow takes its pictures from its folder: give no pictures, -o, --apply, "
            "--overwrite or --skip-existing"));
    // Kept as arguments rather than as parsed values, and for a start alone.
    if (start) show.recipeArguments = recipeArgumentsOf(given);
    return Status::success();
}

}  // namespace ordelux
