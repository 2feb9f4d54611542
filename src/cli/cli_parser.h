// Reading ordelux-cli's command line into its options.
#pragma once

#include <QStringList>

#include "cli/cli_options.h"
#include "core/result.h"

namespace ordelux {

// The options of these arguments (without the program's name), or what is wrong with them.
Result<CliOptions> parseCliArguments(const QStringList& arguments);

}  // namespace ordelux
