// Where lcms2 cannot be opened: a picture whose colours need it is refused in the dynamic
// linker's words, as a picture of a missing codec library is, and not shown in colours it does
// not have; a picture that needs no profile, or whose profile is damaged, loads as before.
// This program's lcms2 table is built under a soname no system has.
#include <QBuffer>
#include <QTest>

#include "crafted_pictures.h"
#include "imageio/picture_loader.h"
#include "test_support.h"

namespace ordelux::test {

namespace {

constexpr const char* kMissingSoname = "libordelux-no-such-lcms2.so.0";

QImage dots() {
    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(qRgb(0x30, 0x90, 0xC0));
    return picture;
}

QByteArray pngOf(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) qFatal("cannot write a PNG");
    return bytes;
}

QByteArray bigEndian32(quint32 value) {
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8) out += char(value >> shift & 0xFF);
    return out;
}

}  // namespace

class TestColourLibraryMissing : public QObject {
    Q_OBJECT
  private slots:
    void picturesThatNeedItAreRefusedNamingIt_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("JPEG with an RGB profile")
            << withIccProfile(jpegOf(dots()), iccProfile("RGB "));
        JpegRecipe cmyk;
        cmyk.cmyk = true;
        QTest::newRow("CMYK JPEG with a CMYK profile")
            << withIccProfile(jpegOf(dots(), cmyk), iccProfile("CMYK"));
        // A linear picture (gAMA 1.0): its curve is built as a profile.
        QTest::newRow("PNG of gamma 1.0")
            << withChunkAfterHeader(pngOf(dots()), pngChunk("gAMA", bigEndian32(100000)));
    }
    void picturesThatNeedItAreRefusedNamingIt() {
        QFETCH(QByteArray, file);
        int warnings = 0;
        PictureLoadOptions options;
        options.warn = [&warnings](PictureWarning) { ++warnings; };
        const Result<QImage> loaded = decodePicture(file, options);
        QVERIFY(!loaded.ok());
        QVERIFY(loaded.error.is(LoadError::System));
        QVERIFY2(loaded.error.detail.contains(kMissingSoname), qPrintable(loaded.error.detail));
        QCOMPARE(warnings, 0);
    }

    void picturesThatDoNotNeedItLoadAsBefore_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<QRgb>("colour");
        const QRgb seen = dots().pixel(0, 0);
        QTest::newRow("JPEG without a profile") << jpegOf(dots()) << false << seen;
        JpegRecipe cmyk;
        cmyk.cmyk = true;
        QTest::newRow("CMYK JPEG without a profile, by its inks")
            << jpegOf(dots(), cmyk) << false << seen;
        // gAMA 0.45455 over sRGB's primaries: what writers put beside sRGB pixels.
        QTest::newRow("PNG of sRGB's gamma")
            << withChunkAfterHeader(pngOf(dots()), pngChunk("gAMA", bigEndian32(45455))) << false
            << seen;
        // A profile that cannot be read out of the file is no work for lcms2: taken as sRGB.
        QTest::newRow("PNG whose profile is damaged")
            << withChunkAfterHeader(
                   pngOf(dots()), pngChunk("iCCP", QByteArray("x\0\0", 3) + QByteArray(50, '\x11')))
            << true << seen;
    }
    void picturesThatDoNotNeedItLoadAsBefore() {
        QFETCH(QByteArray, file);
        QFETCH(bool, warned);
        QFETCH(QRgb, colour);
        QList<PictureWarning> warnings;
        PictureLoadOptions options;
        options.warn = [&warnings](PictureWarning w) { warnings.append(w); };
        const Result<QImage> loaded = decodePicture(file, options);
        QVERIFY2(loaded.ok(), qPrintable(loaded.error.detail));
        QCOMPARE(loaded.value.size(), dots().size());
        QImage expected(dots().size(), QImage::Format_RGB32);
        expected.fill(colour);
        // JPEG's rounding and its inks' are a few levels off the drawn colour.
        QVERIFY2(largestDifference(loaded.value, expected) <= 3,
                 qPrintable(QString::number(largestDifference(loaded.value, expected))));
        if (warned)
            QCOMPARE(warnings, QList<PictureWarning>{PictureWarning::ColourProfileIgnored});
        else
            QVERIFY(warnings.isEmpty());
    }
};

}  // namespace ordelux::test

QTEST_GUILESS_MAIN(ordelux::test::TestColourLibraryMissing)
#include "tst_colour_library_missing.moc"
