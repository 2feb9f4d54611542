// What the benchmarks share: a window whose dialogs are never shown.
#pragma once

#include <QString>

#include "window/common_dialog.h"

namespace ordelux {

class NoDialog : public CommonDialog {
  public:
    void ShowOpen() override {}
    void ShowSave() override {}
    bool askYesNo(const QString&, const QString&) override { return false; }
    void showError(const QString&, const QString&) override {}
};

}  // namespace ordelux
