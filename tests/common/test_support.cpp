// Helpers every test shares.
#include "test_support.h"

#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <algorithm>
#include <cstdlib>
#include <limits>

namespace ordelux {

// Makes small pictures with known pixels, compares pictures, and handles the files, folders and
// outside programs that tests need. solidPicture is the base of borderedPicture and placedOn.
// pictureDifference and runTool return a text that is empty when all went well, so a test can
// compare it with an empty string and show the reason when it fails. TempFolder and writeBytes
// report through Qt Test's macros and so belong inside a running test.
QImage solidPicture(int width, int height, QColor colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

QImage borderedPicture(int width, int height, int border, QColor borderColour, QColor centre) {
    QImage picture = solidPicture(width, height, borderColour);
    QPainter painter(&picture);
    painter.fillRect(border, border, width - 2 * border, height - 2 * border, centre);
    return picture;
}

// Red changes by 7 a column and by 1 a row, modulo 256, so a picture moved by a single pixel no
// longer matches. Pixel (10, 3) is red 73, green 18, blue 9.
QImage patternPicture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y,
                             qRgb((x * 7 + y) & 0xff, (y * 5 + x / 3) & 0xff, (x ^ y) & 0xff));
    return picture;
}

WorkState stateWith(const QImage& picture, int scrW, int scrH, int x, int y) {
    WorkState state;
    setPicture(state, picture);
    // Set after setPicture, so these four values hold whatever it does to the state.
    state.scr_w = scrW;
    state.scr_h = scrH;
    state.pos_x = x;
    state.pos_y = y;
    return state;
}

QImage placedOnBlack(const QImage& picture, int width, int height, int x, int y) {
    return placedOn(picture, width, height, x, y, qRgb(0, 0, 0));
}

QImage placedOn(const QImage& picture, int width, int height, int x, int y, QRgb colour) {
    QImage expected = solidPicture(width, height, QColor(colour));
    for (int py = 0; py < picture.height(); ++py) {
        for (int px = 0; px < picture.width(); ++px) {
            // 64-bit sums, because a position near int's limits plus px would overflow. Pixels
            // that fall outside the canvas are dropped, and those inside fit an int again.
            const qint64 tx = qint64(x) + px;
            const qint64 ty = qint64(y) + py;
            if (tx >= 0 && ty >= 0 && tx < width && ty < height)
                expected.setPixel(int(tx), int(ty), picture.pixel(px, py));
        }
    }
    return expected;
}

int largestDifference(const QImage& a, const QImage& b) {
    // Pictures of different sizes give the largest int, which exceeds any sensible tolerance.
    // Alpha is not compared.
    if (a.size() != b.size()) return std::numeric_limits<int>::max();
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

QString pictureDifference(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size()) {
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    }
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            // Alpha is set to opaque on both sides, so only the colours count.
            const QRgb a = actual.pixel(x, y) | 0xff000000u;
            const QRgb e = expected.pixel(x, y) | 0xff000000u;
            if (a != e) {
                // Stops at the first difference, row by row, and prints both colours as six hex
                // digits.
                return QStringLiteral("pixel (%1, %2) is #%3, expected #%4")
                    .arg(x)
                    .arg(y)
                    .arg(a & 0xffffff, 6, 16, QLatin1Char('0'))
                    .arg(e & 0xffffff, 6, 16, QLatin1Char('0'));
            }
        }
    }
    return {};
}

TempFolder::TempFolder() { QVERIFY(dir_.isValid()); }

// The body runs before the member dir_ is destroyed, so the permissions are back by then. Folders
// are enough, since deleting a file needs write permission on its folder and not on the file.
TempFolder::~TempFolder() {
    // A test may leave a folder without write permission behind; give it back first.
    QDirIterator it(dir_.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    while (it.hasNext()) {
        const QString entry = it.next();
        // Setting permissions follows a link, so links are passed over; otherwise a folder outside
        // this one could be changed.
        if (it.fileInfo().isDir() && !it.fileInfo().isSymLink())
            QFile::setPermissions(entry, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

QString TempFolder::path(const QString& name) const { return dir_.filePath(name); }

// An unreadable file and an empty one both give an empty array.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Returns nothing because the Qt Test macros leave with a bare return; when the file does not
// open, the write is not tried.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QString testData(const QString& name) { return QStringLiteral(ORDELUX_TEST_DATA "/") + name; }

// The 14-byte file header and the 40-byte info header of a 24-bit BMP, without pixels, so a test
// can claim any size in 54 bytes. Fields left at zero include the compression, which means none.
QByteArray bmpHeader(qint32 width, qint32 height) {
    QByteArray header(54, '\0');
    // Little-endian, as BMP wants it; a negative height goes through quint32 with its bits
    // unchanged.
    auto put32 = [&header](int at, quint32 v) {
        for (int i = 0; i < 4; ++i) header[at + i] = char((v >> (8 * i)) & 0xff);
    };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    header[26] = 1;
    header[28] = 24;
    return header;
}

// The command is taken by value because takeFirst() removes the program from it; it must not be
// empty.
QString runTool(QStringList command, const QString& folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = command.takeFirst();
    process.start(program, command);
    // The wait, two minutes at most, also fails when the program cannot start. The exit code means
    // something only after a normal exit, so that is checked first. The text returned holds stdout
    // and stderr together, as the channels are merged.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
    return {};
}

}  // namespace ordelux
