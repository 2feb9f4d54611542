// The wallpaper's steps in their order (trim, scale, place, crop, compose), its warnings and
// failures, shrink on load, and the file-to-file job; every expected picture drawn pixel by pixel.
#include <QColorSpace>
#include <QFile>
#include <QImageWriter>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/row_bands.h"
#include "picture_ops/resample.h"
#include "test_support.h"
#include "wallpaper/make_wallpaper.h"
#include "wallpaper/shrink_on_load.h"
#include "wallpaper/streamed_wallpaper.h"
#include "wallpaper/wallpaper_file.h"

using namespace ordelux;

Q_DECLARE_METATYPE(ordelux::WallpaperRecipe)

namespace {

// A w x h area covered by the picture repeated from (x, y).
QImage tiledFrom(const QImage& picture, int width, int height, int x, int y) {
    QImage expected(width, height, QImage::Format_RGB32);
    const auto phase = [](int value, int period) { return ((value % period) + period) % period; };
    for (int ty = 0; ty < height; ++ty)
        for (int tx = 0; tx < width; ++tx)
            expected.setPixel(
                tx, ty,
                picture.pixel(phase(tx - x, picture.width()), phase(ty - y, picture.height())));
    return expected;
}

WallpaperRecipe frameOf(int width, int height) {
    WallpaperRecipe recipe;
    recipe.scr_w = width;
    recipe.scr_h = height;
    return recipe;
}

// 40 x 30: a white border of 5 dots around a 30 x 20 pattern, which the auto cut keeps.
QImage framedPattern() {
    QImage picture = solidPicture(40, 30, Qt::white);
    const QImage inner = patternPicture(30, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) picture.setPixel(5 + x, 5 + y, inner.pixel(x, y));
    return picture;
}

}  // namespace

class TestWallpaper : public QObject {
    Q_OBJECT
  private slots:
    // Each row is a recipe whose steps, taken in another order, would give another picture.
    void stepsInTheirOrder_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<WallpaperRecipe>("recipe");
        QTest::addColumn<QImage>("expected");
        const QImage framed = framedPattern();
        const QImage inner = framed.copy(5, 5, 30, 20);
        const QImage pattern = patternPicture(40, 30);

        // Trimmed first: fitting the 30 x 20 inside to a 30 x 20 frame keeps it dot for dot;
        // the whole 40 x 30 picture fitted first would be 27 x 20 and keep its border.
        WallpaperRecipe trimFit = frameOf(30, 20);
        trimFit.autoCutValue = 40;
        trimFit.scaling = Scaling::Fit;
        QTest::newRow("trim, then fit") << framed << trimFit << inner;

        // Stretched (to its own size here) and then placed: the stretch's (0, 0) is replaced.
        WallpaperRecipe stretchAt = frameOf(40, 30);
        stretchAt.scaling = Scaling::Stretch;
        stretchAt.placement = Placement::At;
        stretchAt.place_x = 3;
        stretchAt.place_y = -4;
        QTest::newRow("stretch, then place")
            << pattern << stretchAt << placedOnBlack(pattern, 40, 30, 3, -4);

        // Centred, then lifted twice for the taskbar.
        WallpaperRecipe lifted = frameOf(64, 80);
        lifted.placement = Placement::Centre;
        lifted.taskbarLifts = 2;
        QTest::newRow("centre, then the taskbar lifts")
            << pattern << lifted << placedOnBlack(pattern, 64, 80, 12, 25 - 58);

        // Centred in 30 x 20, then cropped: the middle is kept. Cropped before the placement, the
        // top-left part would be kept and centred.
        WallpaperRecipe centreCrop = frameOf(30, 20);
        centreCrop.placement = Placement::Centre;
        centreCrop.crop = true;
        QTest::newRow("centre, then crop") << pattern << centreCrop << pattern.copy(5, 5, 30, 20);

        // Cropped, then tiled: the 35 x 25 dots inside the frame repeat, not the whole picture.
        WallpaperRecipe cropTile = frameOf(50, 40);
        cropTile.placement = Placement::At;
        cropTile.place_x = -5;
        cropTile.place_y = -5;
        cropTile.crop = true;
        cropTile.tile = true;
        QTest::newRow("crop, then tile")
            << pattern << cropTile << tiledFrom(pattern.copy(5, 5, 35, 25), 50, 40, 0, 0);
        WallpaperRecipe tileOnly = cropTile;
        tileOnly.crop = false;
        QTest::newRow("tile without the crop")
            << pattern << tileOnly << tiledFrom(pattern, 50, 40, -5, -5);

        // Trimmed, placed, on the background colour.
        WallpaperRecipe onColour = frameOf(50, 40);
        onColour.autoCutValue = 40;
        onColour.placement = Placement::Centre;
        onColour.backgroundColour = qRgb(0x20, 0x40, 0x60);
        QTest::newRow("trim, centre, on a colour")
            << framed << onColour << placedOn(inner, 50, 40, 10, 10, qRgb(0x20, 0x40, 0x60));

        // Spanned: each part a frame of its own where its screen lies, the gap in the colour.
        WallpaperRecipe spanned = frameOf(100, 45);
        spanned.autoCutValue = 40;
        spanned.placement = Placement::Centre;
        spanned.backgroundColour = qRgb(0x20, 0x40, 0x60);
        spanned.spanParts = {QRect(0, 0, 50, 40), QRect(50, 15, 40, 30)};
        QImage twoParts = solidPicture(100, 45, QColor(0x20, 0x40, 0x60));
        const QImage partA = placedOn(inner, 50, 40, 10, 10, qRgb(0x20, 0x40, 0x60));
        const QImage partB = placedOn(inner, 40, 30, 5, 5, qRgb(0x20, 0x40, 0x60));
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x) twoParts.setPixel(x, y, partA.pixel(x, y));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) twoParts.setPixel(50 + x, 15 + y, partB.pixel(x, y));
        QTest::newRow("spanned over two parts") << framed << spanned << twoParts;
    }
    void stepsInTheirOrder() {
        QFETCH(QImage, picture);
        QFETCH(WallpaperRecipe, recipe);
        QFETCH(QImage, expected);
        const Result<Wallpaper> made = makeWallpaper(picture, recipe, 2);
        QVERIFY(made.ok());
        QVERIFY(made.value.warnings.isEmpty());
        QVERIFY(!made.value.onColour);
        QCOMPARE_PICTURES(made.value.picture, expected);
        // Left unmade for a writer that goes row by row, a picture on a plain colour is that
        // picture and colour, the same wallpaper once laid out; anything else is made whole.
        const Result<Wallpaper> unmade =
            makeWallpaper(picture, recipe, 2, QSize(), FlatFrame::LeftUnmade);
        QVERIFY(unmade.ok());
        const bool flat =
            !recipe.tile && recipe.spanParts.isEmpty() && recipe.backdrop != Backdrop::Blur;
        QCOMPARE(bool(unmade.value.onColour), flat);
        if (!flat) {
            QCOMPARE_PICTURES(unmade.value.picture, expected);
            return;
        }
        QVERIFY(unmade.value.picture.isNull());
        const PictureOnColour& framed = *unmade.value.onColour;
        QVERIFY(liesInsideFrame(framed));
        QCOMPARE(framed.frame, expected.size());
        QCOMPARE_PICTURES(placedOn(framed.picture, framed.frame.width(), framed.frame.height(),
                                   framed.at.x(), framed.at.y(), framed.colour),
                          expected);
    }

    // Steps with nothing to do leave the picture as it was and say so, each once, in the order
    // of the steps, whatever the number of parts.
    void warningsAreCodesInTheOrderOfTheSteps() {
        WallpaperRecipe recipe = frameOf(60, 40);
        recipe.autoCutValue = 40;
        recipe.placement = Placement::At;
        recipe.place_x = 70;
        recipe.place_y = 0;
        recipe.crop = true;
        const QImage solid = solidPicture(20, 10, Qt::green);
        const Result<Wallpaper> made = makeWallpaper(solid, recipe, 1);
        QVERIFY(made.ok());
        QCOMPARE(made.value.warnings,
                 (QList<WallpaperWarning>{WallpaperWarning::NoBorderToCut,
                                          WallpaperWarning::NothingInsideFrame}));
        QCOMPARE_PICTURES(made.value.picture, solidPicture(60, 40, Qt::black));

        recipe.spanParts = {QRect(0, 0, 30, 40), QRect(30, 0, 30, 40)};
        const Result<Wallpaper> spanned = makeWallpaper(solid, recipe, 1);
        QVERIFY(spanned.ok());
        QCOMPARE(spanned.value.warnings, made.value.warnings);
    }

    // A thin picture filling a wide frame is refused with the size it would have, before any
    // memory is asked for; a step's warning found before still comes with the failure, and a
    // spanned frame fails as its part does.
    void scalingBeyondTheLargestPictureFails() {
        WallpaperRecipe recipe = frameOf(640, 480);
        recipe.scaling = Scaling::Fill;
        const Result<Wallpaper> made = makeWallpaper(patternPicture(10000, 1), recipe, 1);
        QVERIFY(!made.ok());
        QVERIFY(made.error.is(WallpaperError::ScaledTooLarge));
        QCOMPARE(QSize(made.error.width, made.error.height), QSize(4800000, 480));
        QVERIFY(made.value.picture.isNull());

        recipe.autoCutValue = 40;
        recipe.spanParts = {QRect(0, 0, 320, 480), QRect(320, 0, 320, 480)};
        const Result<Wallpaper> spanned = makeWallpaper(solidPicture(10000, 1, Qt::red), recipe, 1);
        QVERIFY(spanned.error.is(WallpaperError::ScaledTooLarge));
        QCOMPARE(QSize(spanned.error.width, spanned.error.height), QSize(4800000, 480));
        QCOMPARE(spanned.value.warnings, QList<WallpaperWarning>{WallpaperWarning::NoBorderToCut});
    }

    // The threads given change the pace, never the picture.
    void threadsDoNotChangeThePicture() {
        WallpaperRecipe recipe = frameOf(1600, 900);
        recipe.scaling = Scaling::Fit;
        recipe.placement = Placement::Centre;
        recipe.backdrop = Backdrop::Blur;
        const QImage picture = patternPicture(2000, 1500);
        const Result<Wallpaper> one = makeWallpaper(picture, recipe, 1);
        const Result<Wallpaper> four = makeWallpaper(picture, recipe, 4);
        QVERIFY(one.ok() && four.ok());
        QCOMPARE(one.value.picture.size(), QSize(1600, 900));
        QCOMPARE_PICTURES(four.value.picture, one.value.picture);
    }

    // Fit and fill are computed from the whole picture's size when a shrunk copy is given.
    void shrunkCopyIsScaledByTheFullSize() {
        WallpaperRecipe recipe = frameOf(320, 240);
        recipe.scaling = Scaling::Fit;
        recipe.placement = Placement::Centre;
        const Result<Wallpaper> made =
            makeWallpaper(solidPicture(1200, 602, Qt::red), recipe, 1, QSize(2400, 1203));
        QVERIFY(made.ok());
        // 2400 x 1203 fits as 320 x 160 (its half would give 161 rows), centred: rows 40 to 199.
        QCOMPARE_PICTURES(made.value.picture,
                          placedOnBlack(solidPicture(320, 160, Qt::red), 320, 240, 0, 40));
    }

    void shrinkDenominators_data() {
        QTest::addColumn<QSize>("full");
        QTest::addColumn<QSize>("scaled");
        QTest::addColumn<int>("denominator");
        QTest::newRow("panorama to full HD: 1/4 leaves 2.1")
            << QSize(16384, 10000) << QSize(1920, 1172) << 4;
        QTest::newRow("camera photo to full HD: 1/2 leaves 1.56")
            << QSize(6000, 4000) << QSize(1920, 1280) << 2;
        QTest::newRow("exactly 1.5 left at 1/2") << QSize(6000, 4000) << QSize(2000, 1333) << 2;
        QTest::newRow("1/2 would leave 1.4") << QSize(6000, 4000) << QSize(2100, 1400) << 1;
        QTest::newRow("1/4 would leave 1.4 across") << QSize(8000, 4000) << QSize(1430, 600) << 2;
        QTest::newRow("exactly 2 left at 1/2") << QSize(6000, 4000) << QSize(1500, 1000) << 2;
        QTest::newRow("thumbnail: 1/8") << QSize(8000, 8000) << QSize(500, 500) << 8;
        QTest::newRow("one axis short") << QSize(8000, 900) << QSize(500, 400) << 1;
        QTest::newRow("enlarging") << QSize(100, 100) << QSize(1000, 1000) << 1;
        // 1002 x 1001 at 1/2, 1/4 or 1/8 is square: which way it turned could not be told.
        QTest::newRow("oblong shrunk to a square") << QSize(1002, 1001) << QSize(10, 10) << 1;
    }
    void shrinkDenominators() {
        QFETCH(QSize, full);
        QFETCH(QSize, scaled);
        QTEST(shrinkDenominator(full, scaled), "denominator");
    }

    void loadDenominators_data() {
        QTest::addColumn<WallpaperRecipe>("recipe");
        QTest::addColumn<bool>("jpeg");
        QTest::addColumn<int>("denominator");
        WallpaperRecipe fit = frameOf(1500, 1000);
        fit.scaling = Scaling::Fit;
        QTest::newRow("a JPEG fitted to a quarter of its size") << fit << true << 2;
        QTest::newRow("not a JPEG") << fit << false << 1;
        WallpaperRecipe cut = fit;
        cut.autoCutValue = 40;
        QTest::newRow("the auto cut needs every pixel") << cut << true << 1;
        WallpaperRecipe unscaled = fit;
        unscaled.scaling = Scaling::None;
        QTest::newRow("without scaling") << unscaled << true << 1;
        WallpaperRecipe stretched = frameOf(300, 200);
        stretched.scaling = Scaling::Stretch;
        QTest::newRow("stretched to a twentieth") << stretched << true << 8;
    }
    void loadDenominators() {
        QFETCH(WallpaperRecipe, recipe);
        QFETCH(bool, jpeg);
        QTEST(loadDenominator(recipe, jpeg, QSize(6000, 4000)), "denominator");
    }

    void fullSizes_data() {
        QTest::addColumn<QSize>("decoded");
        QTest::addColumn<QSize>("full");
        QTest::newRow("as stored") << QSize(600, 301) << QSize(2400, 1203);
        QTest::newRow("turned a quarter") << QSize(301, 600) << QSize(1203, 2400);
        QTest::newRow("neither: scaled back") << QSize(500, 300) << QSize(2000, 1200);
    }
    void fullSizes() {
        QFETCH(QSize, decoded);
        QTEST(fullSizeOf(decoded, QSize(2400, 1203), 4), "full");
    }

    // A JPEG loaded for its wallpaper at 1/2: the shrunk picture and the size of the whole.
    void loadedShrunkForTheWallpaper() {
        TempFolder folder;
        const QString path = folder.path("p.jpg");
        QVERIFY(QImageWriter(path, "jpeg").write(solidPicture(240, 121, Qt::blue)));
        const Result<PictureForWallpaper> half = loadForWallpaper(path, 2, QSize(240, 121), 1);
        QVERIFY2(half.ok(), qPrintable(half.error.words));
        QCOMPARE(half.value.picture.size(), QSize(120, 61));
        QCOMPARE(half.value.fullSize, QSize(240, 121));
        const Result<PictureForWallpaper> whole = loadForWallpaper(path, 1, QSize(240, 121), 1);
        QVERIFY(whole.ok());
        QCOMPARE(whole.value.picture.size(), QSize(240, 121));
        QVERIFY(!whole.value.fullSize.isValid());
        QVERIFY(!loadForWallpaper(folder.path("missing.jpg"), 2, QSize(), 1).ok());
    }

    // Streamed, a JPEG's wallpaper is the whole-picture path's, pixel for pixel: shrunk on load
    // or not, each scaling, placed, on a colour, tiled; decoded rows come in batches of one or
    // two and fill bands unevenly.
    void streamedIsTheWholePicturesWallpaper_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<WallpaperRecipe>("recipe");
        WallpaperRecipe fill = frameOf(300, 170);
        fill.scaling = Scaling::Fill;
        fill.placement = Placement::Centre;
        QTest::newRow("fill, shrunk on load") << QSize(1203, 801) << fill;
        QTest::newRow("fill, whole") << QSize(397, 203) << fill;
        WallpaperRecipe fit = frameOf(310, 300);
        fit.scaling = Scaling::Fit;
        fit.placement = Placement::Centre;
        fit.backgroundColour = qRgb(0x20, 0x40, 0x60);
        QTest::newRow("fit on a colour") << QSize(900, 333) << fit;
        WallpaperRecipe stretch = frameOf(250, 400);
        stretch.scaling = Scaling::Stretch;
        QTest::newRow("stretch, taller") << QSize(640, 101) << stretch;
        WallpaperRecipe tile = frameOf(200, 150);
        tile.scaling = Scaling::Fit;
        tile.placement = Placement::At;
        tile.place_x = 7;
        tile.place_y = -3;
        tile.tile = true;
        QTest::newRow("fit, tiled") << QSize(700, 350) << tile;
        // Over a megapixel, with threads to spare: decoded in bands by several decoders at once.
        WallpaperRecipe large = frameOf(640, 360);
        large.scaling = Scaling::Fill;
        large.placement = Placement::Centre;
        QTest::newRow("fill, decoded in bands") << QSize(1501, 1003) << large;
        // Only the rows the frame shows are worked out: wherever the picture lies.
        WallpaperRecipe lifted = fill;
        lifted.placement = Placement::TopLeft;
        lifted.taskbarLifts = 2;
        lifted.crop = true;
        QTest::newRow("fill, lifted and cropped") << QSize(1203, 801) << lifted;
        WallpaperRecipe lower = fill;
        lower.placement = Placement::At;
        lower.place_x = -9;
        lower.place_y = 23;
        QTest::newRow("fill, lower than the frame's top") << QSize(397, 203) << lower;
        lower.place_y = -150;
        QTest::newRow("fill, mostly above the frame") << QSize(1203, 801) << lower;
        lower.place_y = 400;
        QTest::newRow("fill, below the frame") << QSize(397, 203) << lower;
        WallpaperRecipe raised = frameOf(250, 101);
        raised.scaling = Scaling::Stretch;
        raised.placement = Placement::At;
        raised.place_y = -30;
        QTest::newRow("stretch across only, raised") << QSize(640, 101) << raised;
        large.placement = Placement::At;
        large.place_y = -41;
        QTest::newRow("fill in bands, raised") << QSize(1501, 1003) << large;
    }
    void streamedIsTheWholePicturesWallpaper() {
        QFETCH(QSize, size);
        QFETCH(WallpaperRecipe, recipe);
        TempFolder folder;
        const QString path = folder.path("p.jpg");
        QVERIFY(QImageWriter(path, "jpeg").write(patternPicture(size.width(), size.height())));
        const PictureHeader header = readPictureHeader(path);
        QVERIFY(streamsWallpaper(header, recipe));
        const int denominator = loadDenominator(recipe, true, header.size);
        const Result<PictureForWallpaper> loaded = loadForWallpaper(path, denominator, header.size, 1);
        QVERIFY(loaded.ok());
        const Result<Wallpaper> whole =
            makeWallpaper(loaded.value.picture, recipe, 3, loaded.value.fullSize);
        for (const int threads : {1, 3, 4}) {
            const std::optional<Result<Wallpaper>> streamed =
                streamedWallpaper(path, header, recipe, threads);
            QVERIFY(streamed.has_value());
            QVERIFY(streamed->ok());
            QCOMPARE_PICTURES(streamed->value.picture, whole.value.picture);
        }
    }

    // A phone's HEIC, a grid of tiles, streams as a JPEG does: only the tiles the frame's rows
    // lie on are decoded, and its wallpaper is the whole picture's, pixel for pixel and with the
    // same warnings, wherever the fill cuts, however the grid is turned, whatever its profile.
    void streamedHeifGridIsTheWholePicturesWallpaper_data() {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<WallpaperRecipe>("recipe");
        WallpaperRecipe fill = frameOf(160, 60);
        fill.scaling = Scaling::Fill;
        fill.placement = Placement::Centre;
        QTest::newRow("fill") << 0 << QString() << fill;
        QTest::newRow("fill, turned a quarter") << 90 << QString() << fill;
        WallpaperRecipe raised = fill;
        raised.placement = Placement::At;
        raised.place_y = -100;
        raised.crop = true;
        QTest::newRow("fill, turned three quarters, raised and cropped")
            << 270 << QString() << raised;
        WallpaperRecipe fit = frameOf(120, 90);
        fit.scaling = Scaling::Fit;
        fit.placement = Placement::Centre;
        QTest::newRow("fit, turned a half") << 180 << QString() << fit;
        QTest::newRow("fill, Display P3") << 0 << QStringLiteral("p3") << fill;
        QTest::newRow("fill, a damaged profile") << 90 << QStringLiteral("broken") << fill;
    }
    void streamedHeifGridIsTheWholePicturesWallpaper() {
        QFETCH(int, rotation);
        QFETCH(QString, profile);
        QFETCH(WallpaperRecipe, recipe);
        TempFolder folder;
        QVERIFY(patternPicture(300, 200).save(folder.path("src.png")));
        QStringList make{ORDELUX_HEIF_GRID_FIXTURE, "src.png", "64", "90", "grid.heic",
                         QString::number(rotation)};
        if (!profile.isEmpty()) make << profile;
        QVERIFY2(runTool(make, folder.root()).isEmpty(), "the fixture failed");
        const QString path = folder.path("grid.heic");
        const PictureHeader header = readPictureHeader(path);
        QVERIFY(streamsWallpaper(header, recipe));
        const Result<PictureForWallpaper> loaded = loadForWallpaper(path, 1, header.size, 1);
        QVERIFY(loaded.ok());
        const Result<Wallpaper> whole = makeWallpaper(loaded.value.picture, recipe, 3);
        QVERIFY(whole.ok());
        for (const int threads : {1, 3}) {
            const std::optional<Result<Wallpaper>> streamed =
                streamedWallpaper(path, header, recipe, threads);
            QVERIFY(streamed.has_value());
            QVERIFY(streamed->ok());
            QCOMPARE_PICTURES(streamed->value.picture, whole.value.picture);
            QCOMPARE(streamed->value.warnings, loaded.value.warnings + whole.value.warnings);
        }
        if (profile == "broken")
            QCOMPARE(loaded.value.warnings,
                     QList<WallpaperWarning>{WallpaperWarning::ColourProfileIgnored});
    }

    // The rows of a picture fed to the resampler in any batches make resampled()'s picture,
    // wherever it streams; where resampled() would go down first, it does not stream.
    // The file job writes what makeWallpaper makes of the loaded picture, streamed or whole.
    // A BMP, written row by row from the picture on black, is the file of the wallpaper made
    // whole, byte for byte (the fit leaves bars on both sides).
    void fileJobWritesTheWallpaper_data() {
        QTest::addColumn<bool>("streams");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("streamed JPEG") << true << QByteArray("png");
        QTest::newRow("whole picture") << false << QByteArray("png");
        QTest::newRow("streamed JPEG to BMP") << true << QByteArray("bmp");
        QTest::newRow("whole picture to BMP") << false << QByteArray("bmp");
    }
    void fileJobWritesTheWallpaper() {
        QFETCH(bool, streams);
        QFETCH(QByteArray, format);
        TempFolder folder;
        const QString input = folder.path("p.jpg");
        QVERIFY(QImageWriter(input, "jpeg").write(patternPicture(1600, 1200)));
        WallpaperRecipe recipe = frameOf(500, 300);
        recipe.scaling = Scaling::Fit;
        if (!streams) recipe.autoCutValue = 1;  // the cut needs every pixel
        const PictureHeader header = readPictureHeader(input);
        QCOMPARE(streamsWallpaper(header, recipe), streams);
        const WallpaperOutput output{folder.path("w." + format), format, -1, AtTheName::Keep,
                                     false};
        const Result<WrittenWallpaper> written =
            writeWallpaperFile(input, header, recipe, output, 2);
        QVERIFY(written.ok());
        QVERIFY(!written.value.skipped);
        const int denominator = decodeShrink(header, recipe);
        QCOMPARE(denominator, streams ? 2 : 1);
        const Result<PictureForWallpaper> loaded =
            loadForWallpaper(input, denominator, header.size, 1);
        QVERIFY(loaded.ok());
        const Result<Wallpaper> made =
            makeWallpaper(loaded.value.picture, recipe, 1, loaded.value.fullSize);
        QVERIFY(made.ok());
        QCOMPARE_PICTURES(QImage(output.path).convertToFormat(QImage::Format_RGB32),
                          made.value.picture.convertToFormat(QImage::Format_RGB32));
        if (format == "bmp") {
            QVERIFY(SavePicture(made.value.picture, folder.path("made.bmp")).ok());
            QCOMPARE(fileBytes(output.path), fileBytes(folder.path("made.bmp")));
        }
        // The cost counts the decoded picture at its shrink and the wallpaper of the frame.
        QCOMPARE(wallpaperCost(header, recipe).bytes,
                 pictureCost(header, QSize(500, 300), denominator).bytes);
    }

    // What fails says so by its code, with the values and the cause its words need, and a name
    // kept is met as the output asks.
    void fileJobFailsWithCodes() {
        TempFolder folder;
        const QString input = folder.path("p.png");
        QVERIFY(patternPicture(40, 30).save(input));
        const QString taken = folder.path("taken.bmp");
        writeBytes(taken, "kept");
        writeBytes(folder.path("broken.png"), fileBytes(input).left(60));
        const WallpaperRecipe recipe = frameOf(64, 48);
        const auto write = [&](const QString& from, const WallpaperOutput& output,
                               const WallpaperRecipe& steps) {
            return writeWallpaperFile(from, readPictureHeader(from), steps, output, 1);
        };

        Result<WrittenWallpaper> written = write(input, {taken}, recipe);
        QVERIFY(written.error.is(WallpaperError::OutputExists));
        QCOMPARE(written.error.path, taken);
        written = write(input, {taken, "bmp", -1, AtTheName::Keep, true}, recipe);
        QVERIFY(written.ok() && written.value.skipped);
        QCOMPARE(fileBytes(taken), QByteArray("kept"));

        written = write(input, {folder.path("missing/w.bmp")}, recipe);
        QVERIFY(written.error.is(WallpaperError::NotWritten));
        QCOMPARE(written.error.path, folder.path("missing/w.bmp"));
        QVERIFY(written.error.cause && written.error.cause->is(SaveError::NoFolder));

        written = write(folder.path("none.png"), {folder.path("w.bmp")}, recipe);
        QVERIFY(written.error.is(LoadError::Missing));
        written = write(folder.path("broken.png"), {folder.path("w.bmp")}, recipe);
        QVERIFY(written.error.is(WallpaperError::NotLoaded));
        QCOMPARE(written.error.path, folder.path("broken.png"));
        QVERIFY(written.error.cause && written.error.cause->as<LoadError>().has_value());

        WallpaperRecipe thin = frameOf(16384, 16384);
        thin.scaling = Scaling::Fill;
        written = write(input, {folder.path("w.bmp")}, thin);
        QVERIFY(written.error.is(WallpaperError::ScaledTooLarge));
        QCOMPARE(QSize(written.error.width, written.error.height), QSize(21845, 16384));
        QVERIFY(!QFile::exists(folder.path("w.bmp")));
    }

    void rowResamplerIsResampled_data() {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::newRow("reduced") << QSize(531, 317) << QSize(200, 120);
        QTest::newRow("narrower, as tall") << QSize(300, 77) << QSize(101, 77);
        QTest::newRow("enlarged") << QSize(40, 30) << QSize(61, 71);
        QTest::newRow("one row") << QSize(90, 1) << QSize(33, 5);
    }
    void rowResamplerIsResampled() {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        const QImage picture = patternPicture(from.width(), from.height());
        QVERIFY(RowResampler::streams(from, to));
        for (const int threads : {1, 4}) {
            RowResampler resampler(from, to, threads);
            QVERIFY(resampler.ok());
            std::vector<const QRgb*> rows;
            for (int y = 0, batch = 1; y < from.height(); y += batch, batch = batch % 3 + 1) {
                rows.clear();
                for (int i = 0; i < batch && y + i < from.height(); ++i)
                    rows.push_back(reinterpret_cast<const QRgb*>(picture.constScanLine(y + i)));
                resampler.add(y, rows.data(), int(rows.size()));
            }
            QCOMPARE_PICTURES(resampler.finish(), resampled(picture, to, threads));
        }
        // From three decoders at once, each a band, the last band's rows first.
        const int height = from.height();
        const int starts[] = {0, height / 3, 2 * height / 3, height};
        RowResampler resampler(from, to, 4, 3);
        QVERIFY(resampler.ok());
        std::vector<std::thread> decoders;
        for (int band = 2; band >= 0; --band)
            decoders.emplace_back([&, band] {
                for (int y = starts[band]; y < starts[band + 1]; ++y) {
                    const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
                    resampler.add(y, &row, 1);
                }
            });
        for (std::thread& decoder : decoders) decoder.join();
        QCOMPARE_PICTURES(resampler.finish(), resampled(picture, to, 4));
        QVERIFY(!RowResampler::streams(QSize(100, 1000), QSize(90, 100)));  // down first
        QVERIFY(!RowResampler::streams(QSize(100, 80), QSize(100, 40)));    // as wide
    }

    // With every kept thread busy elsewhere, the resampler's helpers never start while the rows
    // come: the decoder filters the bands itself, and the picture is the same.
    void rowResamplerWhileEveryKeptThreadIsBusy() {
        const QSize from(531, 317), to(200, 120);
        const QImage picture = patternPicture(from.width(), from.height());
        std::atomic<bool> release{false};
        std::atomic<int> occupied{0};
        const int kept = std::max(1, usableCpus() - 1);
        // Every kept thread and the caller hold a band until released.
        std::thread busy([&] {
            inRowBands(kept + 1, kept + 1, [&](int, int, int) {
                ++occupied;
                while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
        });
        while (occupied < kept + 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        RowResampler resampler(from, to, 4);
        QVERIFY(resampler.ok());
        for (int y = 0; y < from.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            resampler.add(y, &row, 1);
        }
        const QImage scaled = resampler.finish();
        release = true;
        busy.join();
        QCOMPARE_PICTURES(scaled, resampled(picture, to, 1));
    }

    // Not streamed: what needs every pixel or the whole picture (the auto cut, the blurred
    // backdrop), a JPEG that names a turn or carries a colour profile, no scaling, and other
    // formats; the whole-picture path makes those.
    void streamedOnlyWhereTheStepsAllow() {
        TempFolder folder;
        const QString plain = folder.path("plain.jpg");
        QVERIFY(QImageWriter(plain, "jpeg").write(patternPicture(800, 600)));
        WallpaperRecipe fill = frameOf(200, 100);
        fill.scaling = Scaling::Fill;
        const PictureHeader header = readPictureHeader(plain);
        QVERIFY(streamsWallpaper(header, fill));
        WallpaperRecipe cut = fill;
        cut.autoCutValue = 40;
        QVERIFY(!streamedWallpaper(plain, header, cut, 2));
        WallpaperRecipe blur = fill;
        blur.backdrop = Backdrop::Blur;
        QVERIFY(!streamedWallpaper(plain, header, blur, 2));
        WallpaperRecipe none = fill;
        none.scaling = Scaling::None;
        QVERIFY(!streamedWallpaper(plain, header, none, 2));
        PictureHeader turned = header;
        turned.orientation = 6;
        QVERIFY(!streamedWallpaper(plain, turned, fill, 2));

        QImage profiled = patternPicture(800, 600);
        profiled.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
        const QString withProfile = folder.path("profile.jpg");
        QVERIFY(QImageWriter(withProfile, "jpeg").write(profiled));
        QVERIFY(fileBytes(withProfile).contains(QByteArray("ICC_PROFILE", 12)));
        QVERIFY(!streamedWallpaper(withProfile, readPictureHeader(withProfile), fill, 2));

        const QString png = folder.path("p.png");
        QVERIFY(patternPicture(800, 600).save(png));
        QVERIFY(!streamedWallpaper(png, readPictureHeader(png), fill, 2));
        // A damaged JPEG is left to the whole load, which tells why.
        const QString cutShort = folder.path("short.jpg");
        QFile file(cutShort);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileBytes(plain).left(3000));
        file.close();
        QVERIFY(!streamedWallpaper(cutShort, readPictureHeader(cutShort), fill, 2));
    }

    // The rows below those a frame shows are not decoded, but their data is still read: a file
    // that ends before its last rows is refused all the same, by one decoder or in bands.
    void streamedJudgesRowsItDoesNotShow_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("threads");
        QTest::newRow("one decoder") << QSize(800, 600) << 1;
        QTest::newRow("helpers") << QSize(800, 600) << 3;
        QTest::newRow("in bands") << QSize(1600, 1000) << 4;
    }
    void streamedJudgesRowsItDoesNotShow() {
        QFETCH(QSize, size);
        QFETCH(int, threads);
        TempFolder folder;
        const QString whole = folder.path("whole.jpg");
        QVERIFY(QImageWriter(whole, "jpeg").write(patternPicture(size.width(), size.height())));
        WallpaperRecipe top = frameOf(200, 60);  // the fill's top 60 rows of 150 or 125
        top.scaling = Scaling::Fill;
        top.placement = Placement::TopLeft;
        const std::optional<Result<Wallpaper>> sound =
            streamedWallpaper(whole, readPictureHeader(whole), top, threads);
        QVERIFY(sound && sound->ok());
        const QString cutShort = folder.path("short.jpg");
        QFile file(cutShort);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray bytes = fileBytes(whole);
        file.write(bytes.left(bytes.size() * 97 / 100));
        file.close();
        const PictureHeader header = readPictureHeader(cutShort);
        QVERIFY(streamsWallpaper(header, top));
        QVERIFY(!streamedWallpaper(cutShort, header, top, threads));
    }
};

QTEST_GUILESS_MAIN(TestWallpaper)
#include "tst_wallpaper.moc"
