// Choosing ordelux-cli's language and wording in it the codes of a failure and the warnings.
#include "cli/cli_words.h"

#include <QTranslator>

#include "cli/plan_error.h"
#include "core/saturating.h"
#include "desktops/desktop_error.h"
#include "desktops/desktop_traits.h"
#include "desktops/slideshow_state.h"
#include "imageio/file_path.h"
#include "imageio/picture_errors.h"
#include "imageio/picture_limits.h"
#include "wallpaper/wallpaper_error.h"

namespace ordelux {

namespace {

// One translator for the whole run. The command line chooses its application object (with a
// display or without) only after it has read its options, and their faults are told in the
// user's language too: the words are looked up here rather than through the application.
QTranslator& translator() {
    // Made at the first call and kept until the program ends. Until useUserLanguage loads a
    // catalogue it holds no translations, and CliWords::tr then gives the English source text.
    static QTranslator instance;
    return instance;
}

// Words only the reason, without the file's name or a "cannot load" in front: wallpaperWords puts
// these words behind such a lead when the failure is the cause of a NotLoaded. The switch has no
// default, so a compiler that warns of unhandled enumerators can point out a new code; the empty
// string at the end is for a value outside the cases.
QString loadWords(LoadError load, const Failure& failure) {
    const qint64 width = failure.width;
    const qint64 height = failure.height;
    switch (load) {
        case LoadError::Directory:
            return CliWords::tr("it is a folder, not a picture file");
        case LoadError::DanglingLink:
            return CliWords::tr("the link points to no file");
        case LoadError::Missing:
            return CliWords::tr("no such file");
        case LoadError::PathTooLong:
            return CliWords::tr("the path or one of its names is too long for this system");
        case LoadError::Unreachable:
            return CliWords::tr(
                "cannot be reached: a folder on its way cannot be entered or is not a folder");
        case LoadError::NotOrdinary:
            return CliWords::tr("not an ordinary file");
        case LoadError::NoReadPermission:
            return CliWords::tr("no permission to read the file");
        case LoadError::Empty:
            return CliWords::tr("the file is empty (0 bytes)");
        case LoadError::TooLargeFile:
            return CliWords::tr("the file is too large");
        case LoadError::UnknownFormat:
            return CliWords::tr(
                "not a picture file, or a format that is not supported (GIF, BMP, JPEG, PNG, WebP, "
                "HEIC/HEIF, AVIF, JPEG XL and TIFF load)");
        case LoadError::Incomplete:
            return CliWords::tr("the file is cut short or damaged");
        case LoadError::Corrupt:
            return CliWords::tr("the picture's data is damaged");
        // Here count is the number of scans in the file and limit the largest number that loads.
        case LoadError::TooManyScans:
            return CliWords::tr("the JPEG has too many scans (%1; at most %2 load)")
                .arg(failure.count)
                .arg(failure.limit);
        case LoadError::OutOfMemory:
            // Memory can run out before the picture's size is known. A width or height of 0 or
            // less stands for that, and the words then speak of the file instead of printing "0x0
            // dots".
            if (width <= 0 || height <= 0)
                return CliWords::tr("not enough memory to load the file");
            return CliWords::tr("not enough memory for a picture of %1x%2 dots")
                .arg(width)
                .arg(height);
        // The marker %4 stands twice in the text, and one arg() call fills both places, so four
        // values serve five markers. The limits come from the constants, so the message follows
        // them when they change.
        case LoadError::TooLargePicture:
            return CliWords::tr(
                       "the picture is too large (%1x%2 dots; at most %3 dots a side and the "
                       "area of %4x%4 load)")
                .arg(width)
                .arg(height)
                .arg(kMaxPictureLongSide)
                .arg(kMaxPictureSide);
        case LoadError::JpegPrecision:
            return CliWords::tr("%1-bit JPEG is not supported").arg(failure.count);
        // The text carried in the failure is passed on as it is, not looked up in the catalogue.
        case LoadError::System:
            return failure.detail;
    }
    return QString();
}

// Why a folder could not be made: its own words for the usual system errors, else the system's.
QString folderReason(const Failure& why) {
    // A failure that carries no SaveError is treated as SaveError::System, which has no case of
    // its own here and so falls to the default, the text in detail. The same default takes the
    // codes that saveWords words in full, so a cause with an empty detail leaves nothing after the
    // colon in "cannot make the folder %1: %2".
    switch (why.as<SaveError>().value_or(SaveError::System)) {
        case SaveError::FileNotWritable:
        case SaveError::FolderNotWritable:
            return CliWords::tr("no permission to make a folder there");
        case SaveError::NotAFolder:
            return CliWords::tr("a file that is not a folder stands on its way");
        case SaveError::ReadOnly:
            return CliWords::tr("the place is read-only");
        case SaveError::DiskFull:
        case SaveError::Quota:
            return CliWords::tr("the disk is full");
        case SaveError::NameTooLong:
            return CliWords::tr("the path is too long");
        default:
            return why.detail;
    }
}

// Calls failureWords again for the failure beneath this one, so a chain of causes is worded from
// the outside in, one level for each call. A failure without a cause ends the chain with an empty
// string.
QString causeWords(const Failure& failure) {
    return failure.cause ? failureWords(*failure.cause) : QString();
}

// Like loadWords, gives the reason without naming the target in most cases; wallpaperWords adds
// "cannot write" and the path for a NotWritten. Cases that speak of another path, such as a
// foreign link or a folder that was not made, put that path in themselves.
QString saveWords(SaveError save, const Failure& failure) {
    switch (save) {
        case SaveError::NothingToSave:
            return CliWords::tr("there is no picture to save");
        case SaveError::BmpLimit:
            return CliWords::tr("a BMP of %1x%2 exceeds the format's limits")
                .arg(failure.width)
                .arg(failure.height);
        case SaveError::IsDirectory:
            return CliWords::tr("a folder of that name is in the way");
        case SaveError::NotOrdinary:
            return CliWords::tr(
                "something of that name that is not an ordinary file (a device, a pipe, a "
                "socket) is in the way; it is not replaced");
        case SaveError::NoFolder:
            return CliWords::tr("the folder does not exist");
        case SaveError::NotAFolder:
            return CliWords::tr("a part of the path is a file, not a folder");
        case SaveError::FileNotWritable:
            return CliWords::tr("no permission to write the file");
        case SaveError::FolderNotWritable:
            return CliWords::tr("no permission to write in the folder");
        case SaveError::NoFilesHere:
            return CliWords::tr("files cannot be saved in this place");
        case SaveError::DiskFull:
            return CliWords::tr("the disk is full");
        case SaveError::Quota:
            return CliWords::tr("the disk quota is reached");
        case SaveError::ReadOnly:
            return CliWords::tr("the place is read-only");
        case SaveError::TooLarge:
            return CliWords::tr("the file is too large for this place");
        case SaveError::Io:
            return CliWords::tr("the disk reported an input/output error");
        case SaveError::BadName:
            return CliWords::tr("the file name is not valid");
        case SaveError::NameTooLong:
            return CliWords::tr("the file name or the path is too long");
        case SaveError::LinkLoop:
            return CliWords::tr("the symbolic links form a loop");
        case SaveError::NoMemory:
            return CliWords::tr("not enough memory");
        case SaveError::Encoder:
            return CliWords::tr("the picture could not be encoded (%1)").arg(failure.detail);
        case SaveError::System:
            return CliWords::tr("an unexpected error (%1)").arg(failure.detail);
        case SaveError::NameTaken:
            return CliWords::tr("a file of that name is there already");
        case SaveError::NotOwnFile:
            return CliWords::tr(
                "the file of that name belongs to another user; it is not replaced");
        case SaveError::ForeignLink:
            return CliWords::tr(
                       "%1 is a link another user put in a folder that anyone may write to; it is "
                       "not followed")
                .arg(failure.detail);
        case SaveError::DanglingLink:
            return CliWords::tr(
                "a link to nothing has that name; no new file is made where it points");
        // Both texts go into one arg() call on purpose. It fills the markers in a single pass, so
        // a folder named "a%2b" is printed as it is; with two chained calls the second would put
        // the reason into the folder's name. The reason comes from folderReason, whose words are
        // about making a folder rather than saving a file.
        case SaveError::FolderNotMade:
            return CliWords::tr("cannot make the folder %1: %2")
                .arg(displayedPath(failure.path),
                     failure.cause ? folderReason(*failure.cause) : QString());
    }
    return QString();
}

// NotLoaded and NotWritten are wrappers whose reason lies in failure.cause. A NotLoaded caused by
// LoadError::Missing goes through causeWords, failureWords and loadWords and comes back as "cannot
// load: no such file". The other codes are complete in themselves and take their numbers or path
// from the failure directly.
QString wallpaperWords(WallpaperError error, const Failure& failure) {
    switch (error) {
        case WallpaperError::NoMemory:
            return CliWords::tr("not enough memory for a wallpaper of %1x%2")
                .arg(failure.width)
                .arg(failure.height);
        // Width and height are those the picture would have after scaling, not those of its file.
        // One value fills both %3 markers, as the limit is an area written as a square.
        case WallpaperError::ScaledTooLarge:
            return CliWords::tr(
                       "the picture scaled to %1x%2 would be larger than the largest that "
                       "loads (%3x%3 dots)")
                .arg(failure.width)
                .arg(failure.height)
                .arg(kMaxPictureSide);
        case WallpaperError::OutputExists:
            return CliWords::tr(
                       "%1 exists (give --overwrite to replace it, or --skip-existing to keep it)")
                .arg(displayedPath(failure.path));
        case WallpaperError::FormatUnavailable:
            // The format's name is in detail and is shown in capitals, so "webp" reads as WEBP.
            return CliWords::tr(
                       "this system cannot write %1 files (Qt's image format plugins are missing)")
                .arg(failure.detail.toUpper());
        case WallpaperError::NotLoaded:
            return CliWords::tr("cannot load: %1").arg(causeWords(failure));
        case WallpaperError::NotWritten:
            return CliWords::tr("cannot write %1: %2")
                .arg(displayedPath(failure.path), causeWords(failure));
    }
    return QString();
}

QString planWords(PlanError error, const Failure& failure) {
    // 1048576 bytes; the text says MB, but the division is by this number.
    constexpr std::int64_t kMiB = std::int64_t(1) << 20;
    switch (error) {
        case PlanError::NoScreen:
            return CliWords::tr("no screen to take the size from");
        case PlanError::FrameTooLarge:
            return CliWords::tr("the screens make a frame of %1x%2, beyond %3 a side")
                .arg(failure.width)
                .arg(failure.height)
                .arg(kMaxPictureSide);
        case PlanError::SharedOutput:
            return CliWords::tr("two pictures would both be written to %1")
                .arg(displayedPath(failure.path));
        case PlanError::SharedScreenOutput:
            return CliWords::tr("two wallpapers would both be written to %1")
                .arg(displayedPath(failure.path));
        // Here count is the number of pictures and limit the number of screens.
        case PlanError::PicturesForScreens:
            return CliWords::tr(
                       "%1 pictures for %2 screens: give one picture per screen, or one for all")
                .arg(failure.count)
                .arg(failure.limit);
        case PlanError::ComposedExists:
            return CliWords::tr("%1 exists (give --overwrite to replace it)").arg(failure.path);
        case PlanError::NoScratchFolder:
            return CliWords::tr("cannot make a folder in %1").arg(failure.path);
        // The need is rounded up and the limit down, so that the two numbers do not come out
        // equal. A need of 100.5 MiB against a limit of 100.2 MiB reads as 101 and 100; cutting
        // both down would say 100 is more than 100. The addition saturates because count plus
        // 1048575 could pass the end of the 64-bit range for a huge need.
        case PlanError::NeedsMoreMemory:
            return CliWords::tr("needs about %1 MB of memory, more than the %2 MB this run may use")
                .arg(saturatingAdd(failure.count, kMiB - 1) / kMiB)
                .arg(failure.limit / kMiB);
    }
    return QString();
}

// How a message names a desktop.
QString desktopTitle(DesktopKind desktop) {
    // A title from the traits table is printed untranslated, as a name. Kinds whose title is null
    // get a description that is translated: one for Wlroots, and the X11 root window for whatever
    // else has none.
    if (const char* title = traitsOf(desktop).title) return QString::fromLatin1(title);
    if (desktop == DesktopKind::Wlroots) return CliWords::tr("this Wayland compositor");
    return CliWords::tr("the X11 root window");
}

// The desktop a code names by its --desktop name.
QString titleOfNamed(const QString& optionName) {
    // The name is looked up again because the failure carries it as text. A name that
    // desktopCalled does not know is worded as DesktopKind::Other, so the message still has a
    // subject.
    return desktopTitle(desktopCalled(optionName).value_or(DesktopKind::Other));
}

// What path and detail hold depends on the code: path is a program's name in NotInstalled or
// TimedOut, but a folder in the DataFolder cases, and detail may be a reason, a display, an output
// or a desktop's option name. Code that makes one of these failures must fill the fields its case
// reads here, since a field left empty shows as a gap in the sentence.
QString desktopWords(DesktopError desktop, const Failure& failure) {
    const QString& path = failure.path;
    const QString& detail = failure.detail;
    // Worked out before the switch because several cases end in it, such as CompositionNotWritten
    // and NoPlasmaShell. It is empty when there is no cause.
    const QString cause = failure.cause ? failureWords(*failure.cause) : QString();
    switch (desktop) {
        case DesktopError::NotInstalled:
            return CliWords::tr("%1 is not installed").arg(path);
        case DesktopError::CannotRun:
            return CliWords::tr("cannot run %1: %2").arg(path, detail);
        case DesktopError::TimedOut:
            return CliWords::tr("%1 did not finish").arg(path);
        // The colon belongs to the optional part, so a program that left no message gives "%1
        // failed" without a dangling ": ".
        case DesktopError::ProgramFailed:
            return CliWords::tr("%1 failed%2")
                .arg(path, detail.isEmpty() ? QString() : QStringLiteral(": ") + detail);
        // Two whole sentences rather than one put together from pieces, so each can be translated
        // by itself.
        case DesktopError::CannotStart:
            if (detail.isEmpty()) return CliWords::tr("cannot start %1").arg(path);
            return CliWords::tr("cannot start %1: %2").arg(path, detail);
        case DesktopError::EndedAtOnce:
            return CliWords::tr("%1 ended at once").arg(path);
        case DesktopError::NoDesktop:
            return CliWords::tr(
                "no desktop to set the wallpaper on: XDG_CURRENT_DESKTOP names none known and "
                "DISPLAY is not set");
        case DesktopError::NoDisplaySet:
            return CliWords::tr("no display to take the screens from (DISPLAY is not set)");
        case DesktopError::DisplayNotOpened:
            return CliWords::tr("cannot open the display %1").arg(detail);
        case DesktopError::NoScreen:
            return CliWords::tr("the display has no screen");
        case DesktopError::PicturesForScreens:
            return CliWords::tr("%1 pictures for %2 screens").arg(failure.count).arg(failure.limit);
        // Here detail is the desktop's option name, not text for the user, so it goes through
        // titleOfNamed first.
        case DesktopError::CannotSpan:
            return CliWords::tr("%1 cannot span one picture over several screens")
                .arg(titleOfNamed(detail));
        case DesktopError::NoMemoryForComposition:
            return CliWords::tr("not enough memory for a wallpaper of %1x%2")
                .arg(failure.width)
                .arg(failure.height);
        case DesktopError::CannotReadBack:
            return CliWords::tr("cannot read back %1").arg(path);
        case DesktopError::CompositionNotWritten:
            return CliWords::tr("cannot write %1: %2").arg(path, cause);
        // A partial result: the wallpaper is already in place, and the cause is about the lock
        // screen alone.
        case DesktopError::LockScreenNotSet:
            return CliWords::tr("the wallpaper is set, the lock screen not: %1").arg(cause);
        // Here detail is two parts joined by a space. section(' ', 0, 0) takes the text before the
        // first space and section(' ', 1) all that follows it, further spaces included: "a b c"
        // gives "a" and "b c". Without a space the second part is empty. The two cases below split
        // it the same way, so failures of all three codes must join their parts like this.
        case DesktopError::SettingNotKept:
            return CliWords::tr(
                       "the desktop's settings did not keep %1 %2 (is the "
                       "session's settings service running?)")
                .arg(detail.section(QLatin1Char(' '), 0, 0), detail.section(QLatin1Char(' '), 1));
        case DesktopError::SettingReadOnly:
            return CliWords::tr(
                       "the desktop's setting %1 %2 may not be changed (it is locked "
                       "down, or its database is read-only)")
                .arg(detail.section(QLatin1Char(' '), 0, 0), detail.section(QLatin1Char(' '), 1));
        case DesktopError::SettingChangedMeanwhile:
            return CliWords::tr(
                       "another program changed the desktop's setting %1 %2 while it "
                       "was being set")
                .arg(detail.section(QLatin1Char(' '), 0, 0), detail.section(QLatin1Char(' '), 1));
        // The message points to -o because the name that cannot be used is that of the written
        // wallpaper, which the user can choose.
        case DesktopError::NameNotText:
            return CliWords::tr(
                       "the desktop takes file names as UTF-8 text, and %1 is none: "
                       "name it with UTF-8 (-o)")
                .arg(path);
        case DesktopError::NoPlasmaShell:
            return CliWords::tr("Plasma's shell is not on the session bus (%1)").arg(cause);
        case DesktopError::NoPlasmaShellForScreens:
            return CliWords::tr(
                "no Plasma shell answers on the session bus to give each screen its picture "
                "(plasma-apply-wallpaperimage sets one picture for all)");
        case DesktopError::PlasmaShellRefused:
            return CliWords::tr("Plasma's shell refused the wallpaper: %1").arg(detail);
        case DesktopError::NoOutputList:
            return CliWords::tr("%1 printed no list of outputs").arg(detail);
        case DesktopError::NoEnabledOutput:
            return CliWords::tr("%1 tells of no enabled output").arg(detail);
        case DesktopError::NoOutput:
            return CliWords::tr("no output to show the wallpaper on");
        case DesktopError::RecordFolderNotMade:
            return CliWords::tr("cannot make the folder %1").arg(path);
        case DesktopError::SwaybgNotRecorded:
            return CliWords::tr("cannot record swaybg in %1").arg(path);
        case DesktopError::SwaybgCannotShowWebp:
            return CliWords::tr(
                "swaybg cannot show a WebP picture; write a PNG, JPEG or BMP wallpaper for it");
        // Here path is the picture and detail the output it was meant for.
        case DesktopError::SwaybgEnded:
            return CliWords::tr("swaybg ended without showing %1 on %2").arg(path, detail);
        case DesktopError::HyprpaperRefused:
            return CliWords::tr("hyprpaper refused %1: %2").arg(path, detail);
        case DesktopError::HyprpaperLineBreak:
            return CliWords::tr("hyprpaper cannot be given a name with a line break");
        case DesktopError::NoXDisplay:
            return CliWords::tr("cannot open the X display");
        case DesktopError::NoSuchXScreen:
            return CliWords::tr("the X display has no such screen");
        // The field count is used for the colour depth here, and for the X error number in
        // RootRefused below.
        case DesktopError::RootColourFormat:
            return CliWords::tr(
                       "the root window's colour format (depth %1) is not one of 24-bit true "
                       "colour")
                .arg(failure.count);
        case DesktopError::NoMemoryForRoot:
            return CliWords::tr("not enough memory for the root window's picture");
        case DesktopError::RootPropertiesRefused:
            return CliWords::tr("the X server refused the root pixmap properties");
        case DesktopError::RootRefused:
            return CliWords::tr("the X server refused the root background (error %1)")
                .arg(failure.count);
        case DesktopError::DisplayBroke:
            return CliWords::tr("the connection to the X display broke");
        case DesktopError::DataFolderForeignLink:
            return CliWords::tr("%1 is a link that belongs to another user; not used").arg(path);
        case DesktopError::DataFolderUnusable:
            return CliWords::tr("cannot use the folder %1").arg(path);
        case DesktopError::DataFolderNotOwn:
            return CliWords::tr("the folder %1 belongs to another user; not used").arg(path);
        // The folder stands in the sentence and again in the chmod command; the one arg() fills
        // both.
        case DesktopError::DataFolderWritableByOthers:
            return CliWords::tr("the folder %1 may be written by others; not used (chmod go-w %1)")
                .arg(path);
        // From here on the codes mostly tell of something still pending or left out, not of a
        // wallpaper that was refused, and their words say what the user will see.
        case DesktopError::SwaybgStillBusy:
            return CliWords::tr("swaybg is still busy with %1; it shows once it is done")
                .arg(detail);
        case DesktopError::SwayBackgroundMayCover:
            return CliWords::tr("sway's own background may still cover the wallpaper: %1")
                .arg(cause);
        case DesktopError::LockScreenShowsWallpaper:
            return CliWords::tr(
                       "%1's lock screen has no picture of its own; it shows "
                       "the desktop's wallpaper")
                .arg(detail);
        case DesktopError::NoLockScreenPicture:
            return CliWords::tr("%1 has no lock-screen picture to set; only the wallpaper was set")
                .arg(titleOfNamed(detail));
    }
    return QString();
}

// Takes "ja" alone, or followed by a territory or an encoding, as in "ja_JP.UTF-8" and "ja.UTF-8".
// Testing for a bare "ja" at the start would also take other codes, such as "jam".
bool isJapanese(const QString& locale) {
    return locale == QLatin1String("ja") || locale.startsWith(QLatin1String("ja_")) ||
           locale.startsWith(QLatin1String("ja."));
}

}  // namespace

// The English text is itself the key to the catalogue, under the context "CliWords". Changing a
// sentence in the code therefore drops its translation until the catalogue has the new one, and
// the user sees English meanwhile. The lookup needs the text with its markers still in it, so
// arg() has to come after tr(), as it does throughout this file.
QString CliWords::tr(const char* sourceText) {
    const QString translated = translator().translate("CliWords", sourceText);
    return translated.isEmpty() ? QString::fromUtf8(sourceText) : translated;
}

// Takes the four values as parameters instead of reading the environment, so the answer depends on
// nothing else. With lcAll and lcMessages empty, lang "en_US.UTF-8" and language "ja:en", messages
// is "en_US.UTF-8", first is "ja", and the answer is true. With lang "C" it is false for the same
// language.
bool japaneseAsked(const QString& lcAll, const QString& lcMessages, const QString& lang,
                   const QString& language) {
    // The first of the three that is not empty decides; an empty variable counts as one that is
    // not set. So LC_ALL wins over LC_MESSAGES, and LANG is the last resort.
    const QString messages = !lcAll.isEmpty() ? lcAll : !lcMessages.isEmpty() ? lcMessages : lang;
    // The C locale speaks the program's own language whatever LANGUAGE says, as gettext does.
    if (messages.isEmpty() || messages == QLatin1String("C") ||
        messages.startsWith(QLatin1String("C.")) || messages == QLatin1String("POSIX"))
        return false;
    // Only the first entry of the colon-separated list counts. "en:ja" asks for English even where
    // LANG is Japanese, since the program's own texts already serve that wish. An empty first
    // entry leaves the choice to the locale.
    const QString first = language.section(QLatin1Char(':'), 0, 0);
    return isJapanese(first.isEmpty() ? messages : first);
}

// Has to run before the first message is made, as strings that tr() has already returned stay in
// English. It needs no application object, since the catalogue goes into the translator of this
// file. A variable that is not set reads as an empty string, which japaneseAsked expects.
void useUserLanguage() {
    // Built into the program: a missing catalogue would leave it speaking English, not fail.
    if (japaneseAsked(qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_MESSAGES"),
                      qEnvironmentVariable("LANG"), qEnvironmentVariable("LANGUAGE")))
        (void)translator().load(QStringLiteral(":/i18n/ordelux-cli_ja.qm"));
}

// Stands outside the unnamed namespace, unlike the other functions for a single kind of error, so
// it can be called with a slideshow code directly as well as through failureWords.
QString slideshowWords(SlideshowError error, const Failure& failure) {
    // Made once for all cases; those without a path in their words, such as NotRunning, leave it
    // unused.
    const QString path = displayedPath(failure.path);
    switch (error) {
        case SlideshowError::NoPictures:
            return CliWords::tr("the folder %1 holds no pictures").arg(path);
        case SlideshowError::NoPicturesLeft:
            return CliWords::tr("no picture of the folder %1 loads: each is missing or damaged")
                .arg(path);
        case SlideshowError::NotAFolder:
            return CliWords::tr("%1 is no folder").arg(path);
        case SlideshowError::AlreadyRunning:
            return CliWords::tr(
                       "a slideshow of %1 is running already; end it first with ordelux-cli "
                       "--slideshow stop")
                .arg(path);
        case SlideshowError::NotRunning:
            return CliWords::tr("no slideshow is running");
        case SlideshowError::StateUnreadable:
            return CliWords::tr(
                       "%1 is no slideshow state of this program; not used (remove it to begin "
                       "again)")
                .arg(path);
        // The state file's path comes from this failure and the reason from its cause, worded by
        // causeWords. Both go into one arg() call, so a "%2" in the path is not taken for a
        // marker.
        case SlideshowError::StateNotWritten:
            return CliWords::tr("cannot write %1: %2").arg(path, causeWords(failure));
        case SlideshowError::NoEarlierPicture:
            return CliWords::tr("the slideshow has shown no picture before this one");
        // Where systemctl gave no text, "no answer" stands in the brackets so they are not left
        // empty. It is looked up on its own and so needs its own entry in the catalogue.
        case SlideshowError::NoUserManager:
            return CliWords::tr(
                       "systemctl --user reaches no user manager here (%1); run the slideshow "
                       "in the foreground instead, from an autostart entry or the compositor's "
                       "exec line: ordelux-cli --slideshow FOLDER --foreground")
                .arg(failure.detail.isEmpty() ? CliWords::tr("no answer") : failure.detail);
        case SlideshowError::UnitsNotWritten:
            return CliWords::tr("cannot write %1: %2").arg(path, causeWords(failure));
        case SlideshowError::NoDarkStyle:
            return CliWords::tr("%1 has no wallpaper of its own for the dark style")
                .arg(failure.detail);
        case SlideshowError::TurnNotMade:
            return CliWords::tr("the wallpapers of this change were not made");
        case SlideshowError::TurnNotShown:
            return CliWords::tr("the desktop did not take the wallpapers of this change");
    }
    return QString();
}

// The way in for failures of every kind handled here. Each as<>() gives a value only where the
// failure's code is of that enum, and the first match picks the function that words it. Those
// functions may come back here for a cause, so a chain can pass from one kind to another. A new
// enum of errors needs a line here; without one its failures show only what is in failure.words.
QString failureWords(const Failure& failure) {
    if (const auto load = failure.as<LoadError>()) return loadWords(*load, failure);
    if (const auto save = failure.as<SaveError>()) return saveWords(*save, failure);
    if (const auto plan = failure.as<PlanError>()) return planWords(*plan, failure);
    if (const auto wallpaper = failure.as<WallpaperError>())
        return wallpaperWords(*wallpaper, failure);
    if (const auto desktop = failure.as<DesktopError>()) return desktopWords(*desktop, failure);
    if (const auto slideshow = failure.as<SlideshowError>())
        return slideshowWords(*slideshow, failure);
    // Reached when the code is of none of the kinds above; the failure's ready-made text is shown
    // as it is, without translation.
    return failure.words;
}

// Warnings carry no numbers or paths, so the code alone is enough. The sentences say "its" and
// name no picture, which leaves it to the caller to say which one is meant.
QString warningWords(WallpaperWarning warning) {
    switch (warning) {
        case WallpaperWarning::NoBorderToCut:
            return CliWords::tr("auto cut found no border to cut; kept the whole picture");
        case WallpaperWarning::NothingInsideFrame:
            return CliWords::tr("nothing of the picture lies inside the frame; not cropped");
        case WallpaperWarning::ColourProfileIgnored:
            return CliWords::tr(
                "its colour profile is damaged or unusable; its colours were taken as sRGB");
        case WallpaperWarning::HdrPrimariesAssumed:
            return CliWords::tr(
                "its HDR colours name no primaries known here; they were tone-mapped as BT.2020");
    }
    return {};
}

// Tells by which means the wallpaper was set. Command names such as gsettings stand as plain
// literals, since there is nothing in them to translate; the ways with a sentence around them go
// through tr().
QString wayWords(const DesktopApplied& applied) {
    switch (applied.way) {
        case WallpaperWay::Gsettings:
            return QStringLiteral("gsettings ") + applied.detail;
        // Here count is the number of backdrops, and in the swaybg, hyprpaper and swww cases below
        // the number of outputs.
        case WallpaperWay::Xfconf:
            return CliWords::tr("xfconf-query %1 (%2 backdrops)")
                .arg(applied.detail)
                .arg(applied.count);
        case WallpaperWay::PlasmaShell:
            return CliWords::tr("Plasma's shell (org.kde.PlasmaShell.evaluateScript)");
        case WallpaperWay::PlasmaApplyWallpaperImage:
            return QStringLiteral("plasma-apply-wallpaperimage");
        case WallpaperWay::Swaybg:
            return CliWords::tr("swaybg on %1 output(s)").arg(applied.count);
        case WallpaperWay::Hyprpaper:
            return CliWords::tr("hyprpaper on %1 output(s)").arg(applied.count);
        case WallpaperWay::Swww:
            return CliWords::tr("swww on %1 output(s)").arg(applied.count);
        // Borrows the words that desktopTitle gives for DesktopKind::Other, so failures and this
        // report name it alike.
        case WallpaperWay::X11Root:
            return desktopTitle(DesktopKind::Other);
    }
    return QString();
}

}  // namespace ordelux
