// The screens of the display, in physical pixels, and whether a display can be had at all.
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

// Whether the display Qt would open can be opened; why not otherwise. Checked before Qt opens
// it, since Qt ends the process when it cannot.
Status displayCanBeOpened();

// The screens, the primary first. Needs a QGuiApplication.
Result<QList<ScreenArea>> desktopScreens();

QRect boundingBox(const QList<ScreenArea>& screens);

// Left to right, then top to bottom where they start at the same left.
bool comesFirstLeftToRight(const ScreenArea& a, const ScreenArea& b);
// The screens in that order.
QList<ScreenArea> leftToRight(QList<ScreenArea> screens);

// A screen's name as part of a file name: letters, digits, '-', '_' and '.' kept, the rest '_'.
QString fileNamePart(const QString& screenName);

}  // namespace ordelux
