// ordelux-cli's slideshow: --slideshow FOLDER|status|stop|tick, --next, --previous; and the
// dark style's picture of an --apply run.
#pragma once

#include "cli/cli_options.h"
#include "cli/run_phases.h"

namespace ordelux {

// Runs the slideshow command of the options; the exit code.
int runSlideshowCommand(const CliOptions& options, int& argc, char** argv);

// With --apply --dark PICTURE, once the wallpaper is set: the dark style's made by the same
// options and set where the desktop keeps one, a warning elsewhere; the exit code.
int applyDarkPicture(const CliOptions& options, const RunPlace& place);

}  // namespace ordelux
