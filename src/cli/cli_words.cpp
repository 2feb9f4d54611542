// Choosing ordelux-cli's language and wording the codes of a failed load or save in it.
#include "cli/cli_words.h"

#include <QTranslator>

#include "imageio/picture_limits.h"

namespace ordelux {

namespace {

// One translator for the whole run. The command line chooses its application object (with a
// display or without) only after it has read its options, and their faults are told in the
// user's language too: the words are looked up here rather than through the application.
QTranslator& translator() {
    static QTranslator instance;
    return instance;
}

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
        case LoadError::TooManyScans:
            return CliWords::tr("the JPEG has too many scans (%1; at most %2 load)")
                .arg(failure.count)
                .arg(failure.limit);
        case LoadError::OutOfMemory:
            if (width <= 0 || height <= 0)
                return CliWords::tr("not enough memory to load the file");
            return CliWords::tr("not enough memory for a picture of %1x%2 dots")
                .arg(width)
                .arg(height);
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
        case LoadError::System:
            return failure.detail;
    }
    return QString();
}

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
    }
    return QString();
}

bool isJapanese(const QString& locale) {
    return locale == QLatin1String("ja") || locale.startsWith(QLatin1String("ja_")) ||
           locale.startsWith(QLatin1String("ja."));
}

}  // namespace

QString CliWords::tr(const char* sourceText) {
    const QString translated = translator().translate("CliWords", sourceText);
    return translated.isEmpty() ? QString::fromUtf8(sourceText) : translated;
}

bool japaneseAsked(const QString& lcAll, const QString& lcMessages, const QString& lang,
                   const QString& language) {
    const QString messages = !lcAll.isEmpty() ? lcAll : !lcMessages.isEmpty() ? lcMessages : lang;
    // The C locale speaks the program's own language whatever LANGUAGE says, as gettext does.
    if (messages.isEmpty() || messages == QLatin1String("C") ||
        messages.startsWith(QLatin1String("C.")) || messages == QLatin1String("POSIX"))
        return false;
    const QString first = language.section(QLatin1Char(':'), 0, 0);
    return isJapanese(first.isEmpty() ? messages : first);
}

void useUserLanguage() {
    if (japaneseAsked(qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_MESSAGES"),
                      qEnvironmentVariable("LANG"), qEnvironmentVariable("LANGUAGE")))
        useJapanese();
}

void useJapanese() {
    // Built into the program: a missing catalogue would leave it speaking English, not fail.
    (void)translator().load(QStringLiteral(":/i18n/ordelux-cli_ja.qm"));
}

QString failureWords(const Failure& failure) {
    if (const auto load = failure.as<LoadError>()) return loadWords(*load, failure);
    if (const auto save = failure.as<SaveError>()) return saveWords(*save, failure);
    return failure.words;
}

}  // namespace ordelux
