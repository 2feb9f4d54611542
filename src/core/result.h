// A small result type: a value, or why there is none, as a code that each face puts in its words.
#pragma once

#include <QString>
#include <QtGlobal>
#include <utility>

namespace ordelux {

// Why a picture file did not load.
enum class LoadError {
    None,
    Directory,
    DanglingLink,
    Missing,
    PathTooLong,  // the path, or one of its names, is longer than the system allows
    Unreachable,  // a folder on the way cannot be entered, or is no folder
    NotOrdinary,
    NoReadPermission,
    Empty,
    TooLargeFile,
    UnknownFormat,
    Incomplete,
    Corrupt,
    TooManyScans,     // count: the scans of the file; limit: the most that load
    OutOfMemory,      // width, height: the picture's, 0 while they are not known
    TooLargePicture,  // width, height: the picture's
    System,           // detail: the system's own message
};

// Why a picture could not be saved.
enum class SaveError {
    None,
    NothingToSave,
    BmpLimit,  // width, height: the picture's
    IsDirectory,
    NotOrdinary,
    NoFolder,
    NotAFolder,
    FileNotWritable,
    FolderNotWritable,
    NoFilesHere,
    DiskFull,
    Quota,
    ReadOnly,
    TooLarge,
    Io,
    BadName,
    NameTooLong,
    LinkLoop,
    NoMemory,
    Encoder,       // detail: the encoder's own message
    System,        // detail: the system's own message
    NameTaken,     // a file to be kept is there (or came while the new one was written)
    NotOwnFile,    // the file at the name belongs to another user
    ForeignLink,   // detail: a link another user put in a shared folder, not followed
    DanglingLink,  // a link to nothing, never followed into a new file
};

// What went wrong: a load's or a save's code with the values its words name, or a failure its
// maker has put in words already (the command line's own checks, a desktop's answer).
struct Failure {
    LoadError load = LoadError::None;
    SaveError save = SaveError::None;
    qint64 width = 0;  // the picture's dots, 0 while they are not known
    qint64 height = 0;
    qint64 count = 0;
    qint64 limit = 0;
    QString detail;
    QString words;

    Failure() = default;
    Failure(LoadError error) : load(error) {}          // NOLINT: a code is a failure
    Failure(SaveError error) : save(error) {}          // NOLINT
    Failure(QString text) : words(std::move(text)) {}  // NOLINT: so are words
    bool failed() const {
        return load != LoadError::None || save != SaveError::None || !words.isEmpty();
    }
    friend bool operator==(const Failure&, const Failure&) = default;
};

// An operation that gives nothing but may fail.
struct Status {
    Failure error;  // none when the operation succeeded
    bool ok() const { return !error.failed(); }
    static Status success() { return {}; }
    static Status failure(Failure why) { return {std::move(why)}; }
};

// An operation that gives a value or fails; the value is meaningful only when ok().
template <typename T>
struct Result {
    T value{};
    Failure error;
    bool ok() const { return !error.failed(); }
    static Result success(T v) { return {std::move(v), {}}; }
    static Result failure(Failure why) { return {T{}, std::move(why)}; }
};

}  // namespace ordelux
