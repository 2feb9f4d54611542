// What the options of an ordelux-cli run ask for, beyond their fields.
#include "cli/cli_options.h"

#include "imageio/encoders/written_format.h"

namespace ordelux {

QString formatExtension(const QByteArray& format) {
    return usualExtensionOf(format);
}

bool needsScreens(const CliOptions& options) {
    return options.sizeSource != SizeSource::Given || options.span;
}

}  // namespace ordelux
