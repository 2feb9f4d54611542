// Qt's messages kept off the terminal while a picture loads.
#pragma once

namespace ordelux {

// While one lives, every message Qt gives on this thread is held back (a picture's memory that
// cannot be had makes QImage say so): what went wrong is told by the loader's reasons.
class QtMessagesHeld {
  public:
    QtMessagesHeld();
    ~QtMessagesHeld();
    QtMessagesHeld(const QtMessagesHeld&) = delete;
    QtMessagesHeld& operator=(const QtMessagesHeld&) = delete;

  private:
    bool outermost_;
};

}  // namespace ordelux
