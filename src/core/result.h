// A small result type: a value, or the reason in words why there is none.
#pragma once

#include <QString>
#include <utility>

namespace ordelux {

// An operation that gives nothing but may fail.
struct Status {
    QString error;  // empty when the operation succeeded
    bool ok() const { return error.isEmpty(); }
    static Status success() { return {}; }
    static Status failure(QString why) { return {std::move(why)}; }
};

// An operation that gives a value or fails; the value is meaningful only when ok().
template <typename T>
struct Result {
    T value{};
    QString error;
    bool ok() const { return error.isEmpty(); }
    static Result success(T v) { return {std::move(v), {}}; }
    static Result failure(QString why) { return {T{}, std::move(why)}; }
};

}  // namespace ordelux
