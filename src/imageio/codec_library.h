// Shared libraries that only some pictures need (the rarer codecs, colour management), opened
// the first time a picture needs them.
#pragma once

#include <QString>

#include "core/result.h"

namespace ordelux {

// A shared library opened by its soname (RTLD_NOW | RTLD_LOCAL) and never closed, so that its
// functions stay valid for the rest of the process. Linking it instead would cost every start
// of both programs its loading and its static initialisers, for formats most users never read.
class CodecLibrary {
  public:
    explicit CodecLibrary(const char* soname);

    // Sets `function` to the library's function of that name, or to null when the library or
    // the function is missing (the first such failure is kept).
    template <typename Function>
    void bind(Function& function, const char* name) {
        function = reinterpret_cast<Function>(lookUp(name));
    }

    // Why the library or one of its functions could not be had, in the dynamic linker's words
    // (which name the library); empty when everything was found.
    const QString& failure() const { return failure_; }

  private:
    void* lookUp(const char* name);

    void* handle_ = nullptr;
    QString failure_;
};

// A library's function table as the code that calls it lists them, or why it cannot be had.
template <typename Functions>
struct CodecTable {
    Functions functions;
    QString failure;  // empty when every function was found
    bool ok() const { return failure.isEmpty(); }
};

// The table of `Functions`, whose static open(CodecTable<Functions>&) opens its libraries
// (ORDELUX_CODEC_OPEN): kept in a function-local static, so it is opened once per process, on
// first use, and safely when pictures are loaded on several threads at once.
template <typename Functions>
const CodecTable<Functions>& codecTable() {
    static const CodecTable<Functions> table = [] {
        CodecTable<Functions> loaded;
        Functions::open(loaded);
        return loaded;
    }();
    return table;
}

// The load's failure for a library that could not be opened: the system's words.
Failure codecLibraryMissing(const QString& why);

}  // namespace ordelux

// One member of a function table per name of a library's X-macro list, typed from the library's
// own header so that the compiler checks every call.
#define ORDELUX_CODEC_MEMBER(name) decltype(&::name) name = nullptr;
// Binds one member of `functions` from `library`, for the same X-macro list.
#define ORDELUX_CODEC_BIND(name) library.bind(functions.name, #name);
// Opens the library of the soname and binds every function of its X-macro list into the
// CodecTable `table`, unless a library opened before for the same table already failed.
#define ORDELUX_CODEC_OPEN(table, soname, functionList) \
    if ((table).ok()) {                                 \
        CodecLibrary library(soname);                   \
        auto& functions = (table).functions;            \
        functionList(ORDELUX_CODEC_BIND)                \
        (table).failure = library.failure();            \
    }
