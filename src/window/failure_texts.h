// Why a load, a save or setting the wallpaper failed, in the window's Japanese words.
#pragma once

#include <QString>

#include "core/result.h"

namespace ordelux::text {

// The words of a failure's code, its cause's after them; words given with it as they are.
QString failureText(const Failure& failure);

}  // namespace ordelux::text
