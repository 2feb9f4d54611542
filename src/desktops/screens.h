// The screens of the display ordelux-cli runs on, in physical pixels.
#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include "core/result.h"

namespace ordelux {

struct ScreenArea {
    QString name;  // as the display names it: a monitor or an output
    QRect rect;    // in the desktop's physical pixels
};

// Why no display can be opened, or empty when one can. Checked before Qt opens it, since Qt
// ends the process when it cannot.
QString displayProblem();

// The screens, the primary first. Needs a QGuiApplication.
Result<QList<ScreenArea>> desktopScreens();

QRect boundingBox(const QList<ScreenArea>& screens);

// A screen's name as part of a file name: letters, digits, '-', '_' and '.' kept, the rest '_'.
QString fileNamePart(const QString& screenName);

}  // namespace ordelux
