// A small result type: a value, or why there is none, as a code that each face puts in its words.
#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace ordelux {

// The codes a failure can carry: one enum for each kind of work that fails, defined beside that
// work. Declared here only by name, so that this header needs none of theirs.
enum class LoadError;     // imageio/picture_errors.h: a picture file that did not load
enum class SaveError;     // imageio/picture_errors.h: a file or a folder that could not be written
enum class DesktopError;  // desktops/desktop_error.h: a wallpaper the desktop did not take
enum class PlanError;     // cli/plan_error.h: a command line whose work cannot be planned
enum class WallpaperError;  // wallpaper/wallpaper_error.h: a wallpaper not made, or not written
enum class SlideshowError;  // desktops/slideshow_state.h: a slideshow not begun, moved or ended

// No code (the variant's first alternative) is no failure.
using FailureCode =
    std::variant<std::monostate, LoadError, SaveError, DesktopError, PlanError, WallpaperError,
                 SlideshowError>;

// What went wrong: one code with the values its words name; each face words it. Only the option
// parser's usage errors come worded already (`words`), as they quote the option given.
struct Failure {
    FailureCode code;
    qint64 width = 0;  // a picture's dots, 0 while they are not known
    qint64 height = 0;
    qint64 count = 0;
    qint64 limit = 0;
    QString detail;  // the system's or a program's own words, or the name the words are about
    QString path;    // the file the words are about
    // What this failure is the consequence of (a save inside a desktop's work), worded after it.
    std::shared_ptr<const Failure> cause;
    QString words;

    Failure() = default;
    template <typename Code>
        requires std::is_enum_v<Code> && std::is_constructible_v<FailureCode, Code>
    Failure(Code error) : code(error) {}  // NOLINT: a code is a failure
    Failure(QString text) : words(std::move(text)) {}  // NOLINT: so are a usage error's words

    bool failed() const { return code.index() != 0 || !words.isEmpty(); }
    // The code when it is of this kind.
    template <typename Code>
    std::optional<Code> as() const {
        if (const Code* c = std::get_if<Code>(&code)) return *c;
        return std::nullopt;
    }
    template <typename Code>
    bool is(Code which) const {
        const Code* c = std::get_if<Code>(&code);
        return c && *c == which;
    }
    // This failure with `why` as its cause.
    Failure because(Failure why) && {
        cause = std::make_shared<const Failure>(std::move(why));
        return std::move(*this);
    }
    friend bool operator==(const Failure& a, const Failure& b) {
        const bool sameCause = a.cause && b.cause ? *a.cause == *b.cause : a.cause == b.cause;
        return a.code == b.code && a.width == b.width && a.height == b.height &&
               a.count == b.count && a.limit == b.limit && a.detail == b.detail &&
               a.path == b.path && a.words == b.words && sameCause;
    }
};

// A failure of this code about the file (or folder) at `path`.
template <typename Code>
Failure aboutPath(Code error, QString path) {
    Failure failure(error);
    failure.path = std::move(path);
    return failure;
}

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
