// Helpers every test shares: pictures drawn in code, pixel comparison, temporary folders.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include "workspace/work_state.h"

namespace ordelux {

// A picture of one colour.
QImage solidPicture(int width, int height, QColor colour);
// A picture with a border of `border` dots in one colour around a centre of another.
QImage borderedPicture(int width, int height, int border, QColor borderColour, QColor centre);
// A picture in which every pixel has its own colour, so that any shift shows.
QImage patternPicture(int width, int height);

// A work state holding the picture at (x, y) in a target of scrW x scrH.
WorkState stateWith(const QImage& picture, int scrW, int scrH, int x, int y);

// The expected placement, computed pixel by pixel: `picture` at (x, y) on a w x h area of one
// colour, or of black.
QImage placedOn(const QImage& picture, int width, int height, int x, int y, QRgb colour);
QImage placedOnBlack(const QImage& picture, int width, int height, int x, int y);

// Empty when both pictures have the same size and pixels; otherwise the first difference.
QString pictureDifference(const QImage& actual, const QImage& expected);

// The largest difference of any colour channel of any pixel; INT_MAX when the sizes differ, so
// that no tolerance lets pictures of different sizes pass.
int largestDifference(const QImage& a, const QImage& b);

#define QCOMPARE_PICTURES(actual, expected)                                  \
    do {                                                                     \
        const QString difference_ = pictureDifference((actual), (expected)); \
        QVERIFY2(difference_.isEmpty(), qPrintable(difference_));            \
    } while (false)

// A temporary folder that is removed with its content, even if a test made it read-only.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    QString path(const QString& name) const;
    QString root() const { return dir_.path(); }

  private:
    QTemporaryDir dir_;
};

QByteArray fileBytes(const QString& path);
// A 24-bit BMP header declaring a size, with no pixels behind it.
QByteArray bmpHeader(qint32 width, qint32 height);
void writeBytes(const QString& path, const QByteArray& bytes);
// A committed test file.
QString testData(const QString& name);

// Runs a tool (its program first) in `folder`, for two minutes at most; empty when it succeeded,
// otherwise what it said.
QString runTool(QStringList command, const QString& folder);
#define RUN(folder, ...)                                                   \
    do {                                                                   \
        const QString failed_ = runTool(QStringList{__VA_ARGS__}, folder); \
        QVERIFY2(failed_.isEmpty(), qPrintable(failed_));                  \
    } while (false)

}  // namespace ordelux
