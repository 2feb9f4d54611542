// Why a load or a save failed, in the window's Japanese words.
#pragma once

#include <QString>

#include "core/result.h"

namespace ordelux::text {

// The words of a load's or a save's code; words given with the failure as they are.
QString failureText(const Failure& failure);

}  // namespace ordelux::text
