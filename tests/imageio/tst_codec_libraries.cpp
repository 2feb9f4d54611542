// The codec libraries (the rarer formats', giflib's, libwebp's, and lcms2 for colour profiles):
// opened only when a picture needs them, and a missing one refused in the dynamic linker's
// words, which name it. A program of its own, linking none of them, so that no other test has
// opened a library before it looks.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "crafted_pictures.h"
#include "imageio/codec_library.h"
#include "imageio/picture_header.h"
#include "imageio/picture_loader.h"

namespace ordelux::test {

namespace {

// Whether a library of that soname is mapped into this process.
bool mapped(const char* soname) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) qFatal("cannot read /proc/self/maps");
    const QByteArray text = maps.readAll();
    // A mapping's path ends the line: ".../libtiff.so.6.0.0" opened as "libtiff.so.6".
    return text.contains(QByteArray("/") + soname + "\n") ||
           text.contains(QByteArray("/") + soname + ".");
}

void appendLe16(QByteArray& out, quint16 value) {
    out.append(char(value & 0xFF)).append(char(value >> 8));
}
void appendLe32(QByteArray& out, quint32 value) {
    appendLe16(out, quint16(value & 0xFFFF));
    appendLe16(out, quint16(value >> 16));
}

// The smallest whole TIFF: 2×1 dots of 8-bit grey, one uncompressed strip.
QByteArray greyTiff() {
    QByteArray tiff("II*\0", 4);
    appendLe32(tiff, 8);  // the first directory
    const quint32 dataAt = 8 + 2 + 8 * 12 + 4;
    const quint16 entries[][3] = {{256, 3, 2}, {257, 3, 1},      {258, 3, 8},      {259, 3, 1},
                                  {262, 3, 1}, {273, 4, dataAt}, {278, 3, 1},      {279, 4, 2}};
    appendLe16(tiff, quint16(std::size(entries)));
    for (const auto& [tag, type, value] : entries) {
        appendLe16(tiff, tag);
        appendLe16(tiff, type);
        appendLe32(tiff, 1);
        if (type == 3) {
            appendLe16(tiff, value);
            appendLe16(tiff, 0);
        } else {
            appendLe32(tiff, value);
        }
    }
    appendLe32(tiff, 0);  // no next directory
    tiff.append(char(0x20)).append(char(0xE0));
    return tiff;
}

// libwebp's lossless encoding of 2×1 dots, #204060 and #E0C0A0: made once with cwebp, as this
// program links no libwebp to make it.
QByteArray twoDotWebP() {
    static const unsigned char bytes[] = {
        0x52, 0x49, 0x46, 0x46, 0x22, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50,
        0x38, 0x4c, 0x16, 0x00, 0x00, 0x00, 0x2f, 0x01, 0x00, 0x00, 0x00, 0x0f, 0x70, 0x20,
        0xc0, 0x83, 0x00, 0x1f, 0x08, 0x6c, 0xfe, 0x83, 0x07, 0x15, 0x88, 0xe8, 0x7f, 0x00};
    return QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(sizeof bytes));
}

// The first row of the picture a file loads as; nothing when it does not load.
QList<QRgb> firstRowOf(const QString& path) {
    const Result<QImage> loaded = LoadPicture(path);
    QList<QRgb> row;
    for (int x = 0; loaded.ok() && x < loaded.value.width(); ++x)
        row.append(loaded.value.pixel(x, 0));
    return row;
}

QString written(const QTemporaryDir& folder, const char* name, const QByteArray& bytes) {
    const QString path = folder.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", name);
    return path;
}

}  // namespace

class TestCodecLibraries : public QObject {
    Q_OBJECT
  private slots:
    // In one function, in order: what is mapped depends on what this process has read before.
    void openedOnlyForTheirOwnPictures() {
        const char* const all[] = {ORDELUX_LIBHEIF_SONAME,        ORDELUX_LIBJXL_SONAME,
                                   ORDELUX_LIBJXL_THREADS_SONAME, ORDELUX_LIBTIFF_SONAME,
                                   ORDELUX_LIBGIF_SONAME,         ORDELUX_LIBWEBP_SONAME,
                                   ORDELUX_LIBWEBPDEMUX_SONAME,   ORDELUX_LIBLCMS2_SONAME};
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QImage dots(8, 8, QImage::Format_RGB32);
        dots.fill(Qt::darkCyan);
        const QString jpeg = written(folder, "a.jpg", jpegOf(dots));
        const QString unknown = written(folder, "a.bin", QByteArray(256, '\x5A'));
        const QString gif = written(folder, "a.gif", uniformGif(3, 2));
        const QString webp = written(folder, "a.webp", twoDotWebP());
        const QString profiled =
            written(folder, "b.jpg", withIccProfile(jpegOf(dots), iccProfile("RGB ")));
        const QString tiff = written(folder, "a.tif", greyTiff());

        // The JPEG of a wallpaper's every day, its header first.
        QVERIFY(readPictureHeader(jpeg).size == QSize(8, 8));
        QVERIFY(LoadPicture(jpeg).ok());
        // An unknown file is asked of every format's signature, the rare ones' too.
        QVERIFY(LoadPicture(unknown).error.is(LoadError::UnknownFormat));
        for (const char* soname : all) QVERIFY2(!mapped(soname), soname);

        // Each picture opens its own library and no other.
        QCOMPARE(readPictureHeader(gif).size, QSize(3, 2));
        QVERIFY(!mapped(ORDELUX_LIBGIF_SONAME));  // the header is read without giflib
        QCOMPARE(LoadPicture(gif).value.size(), QSize(3, 2));
        QVERIFY(mapped(ORDELUX_LIBGIF_SONAME));
        QVERIFY(!mapped(ORDELUX_LIBWEBP_SONAME));

        QCOMPARE(readPictureHeader(webp).size, QSize(2, 1));
        QVERIFY(mapped(ORDELUX_LIBWEBP_SONAME));
        QVERIFY(mapped(ORDELUX_LIBWEBPDEMUX_SONAME));
        QCOMPARE(firstRowOf(webp), (QList<QRgb>{qRgb(0x20, 0x40, 0x60), qRgb(0xE0, 0xC0, 0xA0)}));
        QVERIFY(!mapped(ORDELUX_LIBLCMS2_SONAME));

        QVERIFY(LoadPicture(profiled).ok());
        QVERIFY(mapped(ORDELUX_LIBLCMS2_SONAME));

        QCOMPARE(readPictureHeader(tiff).size, QSize(2, 1));
        QVERIFY(mapped(ORDELUX_LIBTIFF_SONAME));
        QCOMPARE(firstRowOf(tiff), (QList<QRgb>{qRgb(0x20, 0x20, 0x20), qRgb(0xE0, 0xE0, 0xE0)}));
        QVERIFY(!mapped(ORDELUX_LIBHEIF_SONAME));
        QVERIFY(!mapped(ORDELUX_LIBJXL_SONAME));
    }

    void aMissingLibraryIsNamed() {
        CodecLibrary library("libordelux-no-such-codec.so.0");
        void (*function)() = reinterpret_cast<void (*)()>(1);
        library.bind(function, "anything");
        QVERIFY(function == nullptr);
        QVERIFY2(library.failure().contains("libordelux-no-such-codec.so.0"),
                 qPrintable(library.failure()));
        const Failure failure = codecLibraryMissing(library.failure());
        QVERIFY(failure.is(LoadError::System));
        QCOMPARE(failure.detail, library.failure());
    }

    // An older release of a library, without a function the decoder calls, fails the same way.
    void aMissingFunctionIsNamed() {
        CodecLibrary library("libc.so.6");
        QVERIFY(library.failure().isEmpty());
        int (*present)(const char*) = nullptr;
        library.bind(present, "puts");
        QVERIFY(present != nullptr);
        QVERIFY(library.failure().isEmpty());
        void (*absent)() = nullptr;
        library.bind(absent, "ordelux_no_such_function");
        QVERIFY(absent == nullptr);
        QVERIFY2(library.failure().contains("ordelux_no_such_function"),
                 qPrintable(library.failure()));
    }
};

}  // namespace ordelux::test

QTEST_GUILESS_MAIN(ordelux::test::TestCodecLibraries)
#include "tst_codec_libraries.moc"
