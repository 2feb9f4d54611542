// What the options of an ordelux-cli run ask for, beyond their fields.
#include "cli/cli_options.h"

namespace ordelux {

bool needsScreens(const CliOptions& options) {
    return options.sizeSource != SizeSource::Given || options.span;
}

}  // namespace ordelux
