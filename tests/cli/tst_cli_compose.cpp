// ordelux-cli's compositions, formats and screens: pixels against ImageMagick's own
// composition, files decoded back, the wallpapers planned for the screens of a desktop.
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <cmath>

#include "cli/cli_parser.h"
#include "cli/cli_words.h"
#include "cli/wallpaper_plan.h"
#include "test_support.h"

using namespace ordelux;

namespace {

// What a finished child process leaves for a test to check. The -1 is what a Run holds before any
// process has filled it in.
struct Run {
    int exitCode = -1;
    QString err;
};

// Starts the program and blocks until it ends, for at most two minutes, so a run that hangs cannot
// stall the whole suite. The environment is passed to the child alone, so a test can change
// variables without touching its own process.
Run runProgram(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(120000);
    // A crash becomes -2, which equals neither 0 nor 1, so a test that expects a clean failure
    // with exit 1 does not pass on a crash.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// Runs the built ordelux-cli, whose path the build passes in as the string macro ORDELUX_CLI.
Run runCli(const QStringList& arguments,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    return runProgram(QStringLiteral(ORDELUX_CLI), arguments, environment);
}

// PNG is lossless, so the program under test reads exactly the pixels the test drew. The writer is
// a temporary that is gone at the end of its statement, so the file is complete before its path is
// returned.
QString savedPng(const TempFolder& folder, const QString& name, const QImage& picture) {
    const QString path = folder.path(name);
    QImageWriter(path, "png").write(picture);
    return path;
}

// Converts to RGB32 so that pictures decoded from different formats compare by colour and not by
// storage. A file that cannot be read gives a null image, which then fails the comparison of sizes
// or pixels.
QImage loaded(const QString& path) {
    QImage image;
    image.load(path);
    return image.convertToFormat(QImage::Format_RGB32);
}

// Peak signal-to-noise ratio over the three channels, in dB; infinite for equal pictures.
double psnr(const QImage& a, const QImage& b) {
    // Sums the squared channel differences over the area of a, so b must be at least as large;
    // callers compare the sizes first. An error of 5 in every channel gives a mean of 25 and 10 *
    // log10(65025 / 25), about 34.2 dB; an error of 10 gives about 28.1 dB.
    double squares = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                squares += double(d) * d;
        }
    // Equal pictures return here, before a mean of zero would become the divisor below.
    if (squares == 0) return std::numeric_limits<double>::infinity();
    const double mean = squares / (3.0 * a.width() * a.height());
    return 10.0 * std::log10(255.0 * 255.0 / mean);
}

// A picture with smooth gradients and a few hard edges, none of it black.
QImage photoLikePicture(int width, int height) {
    // The integer steps keep each channel inside 0..255: red runs from 40 to at most 239, green
    // from 60 to at most 239, and blue alternates between 90 and 220 in squares of 20 pixels. No
    // pixel's channels sum to less than 190, so a black pixel in a result cannot come from this
    // picture.
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y,
                             qRgb(40 + x * 200 / width, 60 + y * 180 / height,
                                  (x / 20 + y / 20) % 2 ? 220 : 90));
    return picture;
}

// A parse error is only logged, and the value is returned all the same, so it is the caller's own
// comparisons that turn a bad parse into a failed test.
CliOptions parsedOrFail(const QStringList& arguments) {
    const auto parsed = parseCliArguments(arguments);
    if (!parsed.ok()) qWarning("%s", qPrintable(parsed.error.words));
    return parsed.value;
}

// Two screens of different heights, the second 100 pixels lower, so their bounding box is
// 2240x1200 with uncovered strips above and below the second. The slash in the second name is
// there to test how names become file names.
const QList<ScreenArea> kTwoScreens{{QStringLiteral("L"), QRect(0, 0, 960, 1200)},
                                    {QStringLiteral("HDMI/1"), QRect(960, 100, 1280, 1024)}};

}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table of
// rows for its namesake. Parsing and planning are called directly, with screens given as a list,
// so those tests need no real monitors; exit codes, written files and messages are checked by
// running the built program. Tests that write files use a TempFolder of their own, so they do not
// depend on each other's order.
class TestCliCompose : public QObject {
    Q_OBJECT
  private slots:
    void optionsOfFormatSizeAndComposition() {
        // The extension is matched without regard to case, and a JPEG without --quality gets 90.
        CliOptions o = parsedOrFail({"a.png", "-o", "w.JPG"});
        QCOMPARE(o.format, QByteArray("jpeg"));
        QCOMPARE(o.quality, 90);
        o = parsedOrFail({"a.png", "-o", "w.webp", "--lossless"});
        QCOMPARE(o.format, QByteArray("webp"));
        QCOMPARE(o.quality, 100);
        o = parsedOrFail({"a.png", "b.png", "-o", "out.d", "--format", "jpg", "--quality", "55"});
        QCOMPARE(o.format, QByteArray("jpeg"));  // a folder's name says nothing of the format
        QCOMPARE(o.quality, 55);
        // An explicit --format wins over an extension that names no picture format. For PNG the
        // quality stays at -1, meaning none was set.
        o = parsedOrFail({"a.png", "-o", "w.tmp", "--format", "png"});
        QCOMPARE(o.format, QByteArray("png"));
        QCOMPARE(o.quality, -1);
        o = parsedOrFail({"a.png", "-o", "w", "--size", "screens", "--background", "SteelBlue"});
        QVERIFY(o.sizeSource == SizeSource::Screens);
        QCOMPARE(o.recipe.backgroundColour, qRgb(70, 130, 180));
        // In the short form each digit is doubled, so #f0c is ff, 00, cc. A span needs the screens
        // even though no --size asks for them.
        o = parsedOrFail({"a.png", "-o", "w", "--span", "--background", "#f0c"});
        QVERIFY(o.span && needsScreens(o));
        QCOMPARE(o.recipe.backgroundColour, qRgb(0xff, 0, 0xcc));
        o = parsedOrFail({"a.png", "--apply", "--background", "blur"});
        QVERIFY(o.apply && o.output.isEmpty() && needsScreens(o));
        QVERIFY(o.sizeSource == SizeSource::Screen);  // the screen's size unless told otherwise
        QVERIFY(o.recipe.backdrop == Backdrop::Blur);
        // A preset counts as a given size, so --apply no longer has to ask the screen for one.
        o = parsedOrFail({"a.png", "--apply", "--preset", "1"});
        QVERIFY(o.sizeSource == SizeSource::Given && !needsScreens(o));
        QCOMPARE(o.recipe.scr_w, 640);
        QVERIFY(!needsScreens(parsedOrFail({"a.png", "-o", "w", "--size", "10x10"})));
    }

    // The help lists the options under the step they belong to, the steps in their order.
    void helpIsGroupedByStep() {
        // Runs the program itself, since the grouping only shows in the text it prints.
        QProcess process;
        process.start(QStringLiteral(ORDELUX_CLI), {"--help"});
        QVERIFY(process.waitForFinished(30000));
        const QString help = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QList<QStringList> steps{{"1. Trim:", "--autocut"},
                                       {"2. Scale:", "--stretch", "--fit", "--fill"},
                                       {"3. Place:", "--place", "--taskbar"},
                                       {"4. Crop:", "--crop"},
                                       {"5. Compose:", "--tile", "--background"},
                                       {"Desktop:", "--apply"}};
        // Starts at -1, the same value indexOf gives for a missing heading, so the strict
        // comparison below fails both for a heading that is absent and for one out of order.
        qsizetype previous = -1;
        for (const QStringList& step : steps) {
            const qsizetype heading = help.indexOf("\n" + step[0] + "\n");
            QVERIFY2(heading > previous, qPrintable(step[0]));
            // A group ends at a blank line followed by unindented text. Without such text after it
            // the search gives -1 and the option check fails, so even the last group listed here
            // must have something after it in the help.
            const qsizetype next = help.indexOf(QRegularExpression("\n\n\\S"), heading + 1);
            for (const QString& option : step.mid(1)) {
                // The two leading spaces and the trailing space match an option at the start of
                // its own entry, not a mention in another's description or a longer option that
                // begins the same way.
                const qsizetype at = help.indexOf("\n  " + option + " ", heading);
                QVERIFY2(at > heading && at < next, qPrintable(option));
            }
            previous = heading;
        }
    }

    // Each composition against ImageMagick's of the same picture, pixel for pixel.
    void compositionsAgainstImageMagick_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("magick");  // P: the picture; the frame is 200x150
        // 240x180 is a whole number of 30x20 tiles, 8 by 9, so -roll wraps round without a seam
        // before the crop to the frame. The frame itself, 200x150, is a multiple of neither side
        // and could not be rolled directly.
        QTest::newRow("tile from an offset")
            << QStringList{"--tile", "--place", "37,-23"}
            << QStringList{"-size",  "240x180", "tile:P",      "-roll",
                           "+37-23", "-crop",   "200x150+0+0", "+repage"};
        // Checks the wrap of a large negative offset: -1000007 is 13 more than a multiple of 30,
        // so the tiles must start as if placed at 13. A plain C++ remainder would be -17, one tile
        // further left.
        QTest::newRow("tile from far to the left")
            << QStringList{"--tile", "--place", "-1000007,5"}
            << QStringList{"-size",      "240x180", "tile:P",      "-roll",
                           "-1000007+5", "-crop",   "200x150+0+0", "+repage"};
        // Placed at -5,-4, the 30x20 picture keeps its 25x16 part from (5, 4) on. That cut becomes
        // the tile, repeated from the frame's corner; mpr:cut holds it in ImageMagick's memory
        // between the two steps.
        QTest::newRow("tile of what the crop kept")
            << QStringList{"--place", "-5,-4", "--crop", "--tile"}
            << QStringList{"P",       "-crop",   "25x16+5+4", "+repage", "-write",
                           "mpr:cut", "+delete", "-size",     "200x150", "tile:mpr:cut"};
        // The offset of -extent is that of the frame within the picture, so its signs are the
        // reverse of --place: 37,-23 becomes -37+23.
        QTest::newRow("on #rrggbb at an offset")
            << QStringList{"--background", "#33aa66", "--place", "37,-23"}
            << QStringList{"P", "-background", "#33aa66", "-extent", "200x150-37+23"};
        QTest::newRow("on #rgb, centred")
            << QStringList{"--background", "#f0c", "--place", "center"}
            << QStringList{"P",      "-background", "#ff00cc", "-gravity",
                           "center", "-extent",     "200x150"};
        // Only a 10x10 corner of the picture is left inside the frame, so this row tests clipping
        // at the right and bottom edges.
        QTest::newRow("on an SVG colour, beyond the corner")
            << QStringList{"--background", "steelblue", "--place", "190,140"}
            << QStringList{"P", "-background", "steelblue", "-extent", "200x150-190-140"};
        // Placed at y = 100, the picture is expected at y = 42, so the taskbar option lifts it by
        // 58 pixels. No background is given, which must mean black.
        QTest::newRow("on black, lifted for the taskbar")
            << QStringList{"--place", "20,100", "--taskbar", "2"}
            << QStringList{"P", "-background", "black", "-extent", "200x150-20-42"};
    }
    void compositionsAgainstImageMagick() {
        QFETCH(QStringList, options);
        QFETCH(QStringList, magick);
        TempFolder folder;
        const QString picture = savedPng(folder, "p.png", patternPicture(30, 20));
        const QString ours = folder.path("ours.png");
        const QString theirs = folder.path("theirs.png");
        const Run run = runCli(QStringList{picture, "--size", "200x150", "-o", ours} + options);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // Puts the real path in place of P, but only where P is the whole argument or follows
        // tile:, so that tile:mpr:cut and the options stay as they are.
        magick.replaceInStrings(QRegularExpression("^(tile:)?P$"), "\\1" + picture);
        // Dropping alpha and forcing PNG24 makes ImageMagick write plain 24-bit colour, with no
        // palette or transparency to differ over.
        const Run convert =
            runProgram("convert", magick + QStringList{"-alpha", "off", "PNG24:" + theirs});
        QVERIFY2(convert.exitCode == 0, qPrintable(convert.err));
        QCOMPARE_PICTURES(loaded(ours), loaded(theirs));
    }

    // A fitted portrait on its own picture, blurred: bars of colour, never black, and smooth.
    void blurredBackgroundFillsTheFrame() {
        TempFolder folder;
        const QImage portrait = photoLikePicture(60, 120);
        const QString picture = savedPng(folder, "portrait.png", portrait);
        const QString out = folder.path("blur.png");
        const Run run = runCli(
            {picture, "--size", "320x180", "--place", "center", "--background", "blur", "-o", out});
        // A 60x120 picture centred in 320x180 leaves 130 columns on either side and 30 rows above
        // and below, all of which the blurred backdrop has to fill.
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QImage wallpaper = loaded(out);
        QCOMPARE(wallpaper.size(), QSize(320, 180));
        // The picture itself, untouched, where it was placed: (130, 30).
        QCOMPARE_PICTURES(wallpaper.copy(130, 30, 60, 120), portrait);
        double barLight = 0, pictureLight = 0, steps = 0;
        int barPixels = 0;
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 320; ++x) {
                const QRgb p = wallpaper.pixel(x, y);
                QVERIFY2(qRed(p) + qGreen(p) + qBlue(p) > 0,
                         qPrintable(QStringLiteral("black at (%1, %2)").arg(x).arg(y)));
                // Skips the picture and a margin of 5 pixels round it. The sharp edge of the
                // picture then counts neither as light nor as a step: at x = 195 the left
                // neighbour, 194, is still backdrop.
                if (x >= 125 && x < 195 && y >= 25 && y < 155) continue;
                barLight += qGray(p);
                ++barPixels;
                // Steps are measured between horizontal neighbours only, and the first column has
                // none to its left.
                if (x > 0) steps += std::abs(qGray(p) - qGray(wallpaper.pixel(x - 1, y)));
            }
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 60; ++x) pictureLight += qGray(portrait.pixel(x, y));
        // Darker than the picture, and without its hard edges (the picture's own steps are
        // about 3 a pixel on average, its checks 130).
        QVERIFY(barLight / barPixels < 0.8 * pictureLight / (60 * 120));
        QVERIFY2(steps / barPixels < 1.5, qPrintable(QString::number(steps / barPixels)));
    }

    void formatsRoundTrip_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("magic");
        // The lossy rows set a floor in dB, lower for the lower quality. Both WebP rows share the
        // same leading bytes, so only the exact comparison tells the lossless one apart.
        QTest::addColumn<double>("minimumPsnr");  // infinite: pixel for pixel
        const double exact = std::numeric_limits<double>::infinity();
        QTest::newRow("bmp") << "w.bmp" << QStringList{} << QByteArray("BM") << exact;
        QTest::newRow("png") << "w.png" << QStringList{} << QByteArray("\x89PNG") << exact;
        QTest::newRow("jpg") << "w.jpg" << QStringList{} << QByteArray("\xff\xd8\xff") << 30.0;
        QTest::newRow("jpeg, quality 60")
            << "w.jpeg" << QStringList{"--quality", "60"} << QByteArray("\xff\xd8\xff") << 26.0;
        QTest::newRow("webp") << "w.webp" << QStringList{} << QByteArray("RIFF") << 30.0;
        QTest::newRow("webp lossless")
            << "w.webp" << QStringList{"--lossless"} << QByteArray("RIFF") << exact;
        QTest::newRow("format without extension")
            << "w" << QStringList{"--format", "png"} << QByteArray("\x89PNG") << exact;
    }
    void formatsRoundTrip() {
        QFETCH(QString, name);
        QFETCH(QStringList, options);
        QFETCH(QByteArray, magic);
        QFETCH(double, minimumPsnr);
        TempFolder folder;
        const QImage photo = photoLikePicture(160, 120);
        const QString picture = savedPng(folder, "p.png", photo);
        const QString out = folder.path(name);
        const Run run = runCli(
            QStringList{picture, "--size", "200x150", "--place", "20,10", "-o", out} + options);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(fileBytes(out).startsWith(magic));
        const QImage back = loaded(out);
        // The 160x120 photo at 20,10 leaves black on all four sides of the 200x150 frame, so the
        // lossy formats are also measured across a hard edge.
        const QImage expected = placedOnBlack(photo, 200, 150, 20, 10);
        if (std::isinf(minimumPsnr)) {
            QCOMPARE_PICTURES(back, expected);
        } else {
            QCOMPARE(back.size(), expected.size());
            const double measured = psnr(back, expected);
            // An infinite value would mean not one pixel changed, which for a lossy row shows that
            // the file was not written with loss, so it fails as well.
            QVERIFY2(measured >= minimumPsnr && std::isfinite(measured),
                     qPrintable(QStringLiteral("PSNR %1 dB").arg(measured)));
        }
    }
    // If the option never reached the encoder, both files would be the same size. Asking for less
    // than half the bytes at quality 10 leaves no doubt that it did.
    void qualityIsTheWritersQuality() {
        TempFolder folder;
        const QString picture = savedPng(folder, "p.png", patternPicture(300, 200));
        for (const QString& format : {QStringLiteral("jpg"), QStringLiteral("webp")}) {
            const QString low = folder.path("low." + format);
            const QString high = folder.path("high." + format);
            QCOMPARE(runCli({picture, "-o", low, "--quality", "10"}).exitCode, 0);
            QCOMPARE(runCli({picture, "-o", high, "--quality", "95"}).exitCode, 0);
            QVERIFY2(fileBytes(low).size() * 2 < fileBytes(high).size(), qPrintable(format));
        }
    }

    void outputsPerScreen() {
        const CliOptions perScreen =
            parsedOrFail({"a.png", "-o", "walls/w.png", "--size", "screens"});
        // Planning works from the names alone: none of the input pictures in this test exists.
        const auto planned = planWallpapers(perScreen, kTwoScreens);
        QVERIFY2(planned.ok(), qPrintable(failureWords(planned.error)));
        QCOMPARE(planned.value.size(), 2);
        QCOMPARE(planned.value[0].output.path, QStringLiteral("walls/w-L.png"));
        // The slash in the screen's name becomes an underscore, since otherwise it would name a
        // subfolder.
        QCOMPARE(planned.value[1].output.path, QStringLiteral("walls/w-HDMI_1.png"));
        QCOMPARE(planned.value[1].output.format, QByteArray("png"));
        QCOMPARE(QSize(planned.value[1].recipe.scr_w, planned.value[1].recipe.scr_h),
                 QSize(1280, 1024));

        TempFolder folder;
        // With a folder as output, each file takes its picture's base name and the screen's name.
        // The order is by picture first and then by screen, and the format is BMP when none is
        // asked for.
        const CliOptions several =
            parsedOrFail({"x/a.png", "y/b.jpg", "-o", folder.root(), "--size", "screens"});
        QStringList outputs;
        for (const WallpaperTask& task : planWallpapers(several, kTwoScreens).value)
            outputs << QFileInfo(task.output.path).fileName();
        QCOMPARE(outputs, (QStringList{"a-L.bmp", "a-HDMI_1.bmp", "b-L.bmp", "b-HDMI_1.bmp"}));

        // A single screen means the first in the list.
        const auto primary =
            planWallpapers(parsedOrFail({"a.png", "-o", "w", "--size", "screen"}), kTwoScreens);
        QCOMPARE(QSize(primary.value[0].recipe.scr_w, primary.value[0].recipe.scr_h),
                 QSize(960, 1200));

        // One wallpaper covers the bounding box: the width is 960 + 1280 = 2240, and the height is
        // 1200, because the second screen ends at 100 + 1024 = 1124. The parts keep each screen's
        // place inside it.
        const auto span = planWallpapers(parsedOrFail({"a.png", "-o", "w", "--span"}), kTwoScreens);
        QCOMPARE(span.value.size(), 1);
        const WallpaperRecipe& spanned = span.value[0].recipe;
        QCOMPARE(QSize(spanned.scr_w, spanned.scr_h), QSize(2240, 1200));
        QCOMPARE(spanned.spanParts,
                 (QList<QRect>{QRect(0, 0, 960, 1200), QRect(960, 100, 1280, 1024)}));
    }
    void appliedWallpaperIsKeptUnderTheDataFolder() {
        TempFolder folder;
        // The planner runs in this process, so the variable has to be set here and not in a
        // child's environment.
        qputenv("XDG_DATA_HOME", folder.root().toLocal8Bit());
        const auto planned =
            planWallpapers(parsedOrFail({"a.png", "--apply", "--format", "webp"}), kTwoScreens);
        // Unset before the first check, because a failing QVERIFY2 returns from the slot at once
        // and would leave the variable set for the tests that follow.
        qunsetenv("XDG_DATA_HOME");
        QVERIFY2(planned.ok(), qPrintable(failureWords(planned.error)));
        QCOMPARE(planned.value[0].output.path, folder.path("ordelux/wallpaper.webp"));
        QCOMPARE(planned.value[0].output.format, QByteArray("webp"));
        QVERIFY(planned.value[0].output.atTheName == AtTheName::ReplaceOwnOnly);
        QCOMPARE(planned.value[0].recipe.scr_w, 960);
    }

    // Each screen's part of a spanned wallpaper is placed in its own frame; between, the
    // background colour.
    void spannedWallpaperHasEveryScreensPart() {
        // The box round both screens is 140x70. Columns 90 to 99 belong to neither, as do the
        // corners above B and below A, so the background has to show there.
        const QList<ScreenArea> screens{{"A", QRect(100, 0, 40, 30)}, {"B", QRect(0, 10, 90, 60)}};
        CliOptions options = parsedOrFail(
            {"a.png", "-o", "w", "--span", "--place", "center", "--background", "#204060"});
        // The recipe is copied, because the planned list is a temporary that is gone at the end of
        // this statement.
        const WallpaperRecipe recipe = planWallpapers(options, screens).value[0].recipe;
        const QImage picture = patternPicture(50, 20);
        const QImage spanned = makeWallpaper(picture, recipe, allCores()).value.picture;
        const QRgb gap = qRgb(0x20, 0x40, 0x60);
        QImage expected = solidPicture(140, 70, QColor(gap));
        // Centring is worked out per screen: in A the 50x20 picture lands at (40 - 50) / 2 = -5
        // and (30 - 20) / 2 = 5, losing 5 columns on each side; in B it lands at (20, 20) and fits
        // whole.
        const QImage partA = placedOn(picture, 40, 30, -5, 5, gap);
        const QImage partB = placedOn(picture, 90, 60, 20, 20, gap);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) expected.setPixel(100 + x, y, partA.pixel(x, y));
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 90; ++x) expected.setPixel(x, 10 + y, partB.pixel(x, y));
        QCOMPARE_PICTURES(spanned, expected);
    }

    // A data folder that cannot be made fails the run (exit 1); it is no usage error (exit 2).
    void appliedWallpaperWithoutItsFolder() {
        TempFolder folder;
        const QString picture = savedPng(folder, "p.png", patternPicture(8, 8));
        // A plain file stands where a parent folder would have to be, so making the data folder
        // fails whatever the user's permissions, even for root.
        writeBytes(folder.path("file"), "not a folder");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", folder.path("file/data"));
        // Fixes the desktop, so the result does not depend on the session the tests run in. The
        // given size likewise avoids asking for a screen.
        environment.insert("XDG_CURRENT_DESKTOP", "GNOME");
        const Run run = runCli({picture, "--size", "64x48", "--apply"}, environment);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("cannot make the folder " + folder.path("file/data/ordelux")),
                 qPrintable(run.err));
    }

    // With the auto cut, every screen's part is the trimmed picture's frame of that part's size.
    void spannedWallpaperOfATrimmedPicture() {
        const QList<ScreenArea> screens{{"A", QRect(100, 0, 40, 30)}, {"B", QRect(0, 10, 90, 60)}};
        CliOptions options =
            parsedOrFail({"a.png", "-o", "w", "--span", "--autocut", "10", "--place", "center"});
        const WallpaperRecipe recipe = planWallpapers(options, screens).value[0].recipe;
        QImage picture = borderedPicture(70, 40, 10, Qt::white, Qt::red);
        // The blue block lies off centre, so a part that is shifted or trimmed wrongly shows up,
        // which plain red would hide in places.
        QPainter(&picture).fillRect(20, 15, 10, 5, Qt::blue);
        const Result<Wallpaper> spanned = makeWallpaper(picture, recipe, allCores());
        QVERIFY(spanned.ok());
        QVERIFY(spanned.value.warnings.isEmpty());
        // The 10-pixel border leaves 50x20, the same size as the picture in the test above, so the
        // offsets in the two parts are the same too.
        const QImage inside = picture.copy(10, 10, 50, 20);
        QImage expected = solidPicture(140, 70, Qt::black);
        QPainter painter(&expected);
        painter.drawImage(100, 0, placedOnBlack(inside, 40, 30, -5, 5));
        painter.drawImage(0, 10, placedOnBlack(inside, 90, 60, 20, 20));
        // Painting has to end before the image is compared, while the painter is still in scope.
        painter.end();
        QCOMPARE_PICTURES(spanned.value.picture, expected);

        // A picture that is all border: the warning once, however many parts.
        const Result<Wallpaper> uncut =
            makeWallpaper(solidPicture(50, 20, Qt::green), recipe, allCores());
        QVERIFY(uncut.ok());
        QCOMPARE(uncut.value.warnings.size(), 1);
    }

    // Only the screens need a display, and without one they say so.
    void screensWithoutADisplay_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("no DISPLAY") << QStringList{"--size", "screen"} << ""
                                    << "DISPLAY";
        QTest::newRow("a display that is not there") << QStringList{"--span"} << ":31999"
                                                     << "cannot open the display :31999";
        // The size is given here, so it is the applying itself that needs the display.
        QTest::newRow("apply") << QStringList{"--apply", "--size", "64x48"} << ""
                               << "DISPLAY";
    }
    void screensWithoutADisplay() {
        QFETCH(QStringList, options);
        QFETCH(QString, display);
        QFETCH(QString, mentions);
        TempFolder folder;
        const QString picture = savedPng(folder, "p.png", patternPicture(8, 8));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Clears what the surrounding session sets, so that a developer's own desktop cannot
        // supply a display and make the run succeed.
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP"})
            environment.remove(name);
        // An empty entry leaves DISPLAY absent, not set to an empty text.
        if (!display.isEmpty()) environment.insert("DISPLAY", display);
        // Keeps anything the apply row might store inside the temporary folder and out of the
        // user's own data.
        environment.insert("XDG_DATA_HOME", folder.path("data"));
        const Run run =
            runCli(QStringList{picture, "-o", folder.path("w.png")} + options, environment);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(mentions), qPrintable(run.err));
        // A run that fails for want of a display must not leave an output file behind. This also
        // makes sure the name is free for the run below.
        QVERIFY(!QFile::exists(folder.path("w.png")));
        // Without those options no display is opened at all.
        QCOMPARE(runCli({picture, "-o", folder.path("w.png")}, environment).exitCode, 0);
    }
};

// The class with Q_OBJECT is defined in this source file, so the code moc generates for it has to
// be included here, after the class, or the test would not link.
QTEST_MAIN(TestCliCompose)
#include "tst_cli_compose.moc"
