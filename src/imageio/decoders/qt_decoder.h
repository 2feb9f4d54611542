// GIF and BMP decoding through Qt's image reader, its messages kept off the terminal.
#pragma once

#include <QByteArray>
#include <QImage>

#include "core/result.h"

namespace ordelux {

// While one lives, every message Qt or its decoders give on this thread is held back: what
// went wrong is told by the loader's reasons, and libpng's words must not reach the terminal.
class QtMessagesHeld {
  public:
    QtMessagesHeld();
    ~QtMessagesHeld();
    QtMessagesHeld(const QtMessagesHeld&) = delete;
    QtMessagesHeld& operator=(const QtMessagesHeld&) = delete;

  private:
    bool outermost_;
};

// Decodes a picture of Qt's format name ("gif", "bmp") whose structure was found whole, at the
// size it declares. Warnings of the decoders lose no data and are not heeded; a failure is told
// apart by whether the picture's memory could be had.
Result<QImage> decodeWithQt(const char* qtFormat, const QByteArray& data, QSize declared);

}  // namespace ordelux
