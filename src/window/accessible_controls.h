// What assistive technology reads of the window's controls beyond their captions.
#pragma once

class QSlider;

namespace ordelux {

// Makes the size slider report its value as the size it picks ("1024×768") rather than as a
// position 1 to 8, and tells readers whenever that text changes.
void reportSizeAsSliderValue(QSlider* slider);

}  // namespace ordelux
