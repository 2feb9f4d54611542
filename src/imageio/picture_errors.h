// The codes of the picture-file wing: why a picture did not load, why a file was not written.
#pragma once

#include "core/result.h"

namespace ordelux {

// Why a picture file did not load.
enum class LoadError {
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
    JpegPrecision,    // count: the JPEG's bits a sample, more than the 8 libjpeg here reads
};

// Why a picture could not be saved.
enum class SaveError {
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
    FolderNotMade,  // path: the folder; cause: why (saveFailureOf the system's error)
};

}  // namespace ordelux
