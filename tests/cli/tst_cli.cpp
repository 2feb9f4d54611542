// ordelux-cli: its arguments, fit and fill, a batch with a broken file, and the same wallpaper
// as the window's save.
#include <sys/resource.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "cli/batch.h"
#include "cli/cli_help.h"
#include "cli/cli_parser.h"
#include "cli/cli_words.h"
#include "cli/plan_error.h"
#include "cli/wallpaper_plan.h"
#include "imageio/file_path.h"
#include "wallpaper/wallpaper_error.h"
#include "imageio/picture_loader.h"
#include "picture_ops/fit_fill.h"
#include "test_support.h"
#include "window/common_dialog.h"
#include "window/form1.h"

using namespace ordelux;

namespace {

// The outcome of one run of the program. The starting -1 and the -2 that runCli puts for a process
// that did not end normally are both outside the 0, 1 and 2 the tests expect, so neither can pass
// for a real answer.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the built program, waits up to two minutes for it to end and hands back its exit code
// with both output streams. The environment is the caller's own unless one is given, so a test
// that compares worded messages passes one from inLocale; the others look only at codes, paths,
// option names or files.
Run runCli(const QStringList& arguments,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ORDELUX_CLI), arguments);
    process.waitForFinished(120000);
    // A crash or a kill by a signal leaves no meaningful exit code, so it becomes -2. Tests that
    // expect a failure ask for exactly 1 or 2, and a crashed program cannot satisfy them.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// The environment with the locale of messages set to this one alone.
QProcessEnvironment inLocale(const QString& locale) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These three outrank LANG when messages are chosen. Left in place, a developer's own session
    // would decide the language of the run and not the locale asked for here.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) environment.remove(name);
    environment.insert(QStringLiteral("LANG"), locale);
    return environment;
}

// Whether the text has a kana or kanji.
bool hasJapanese(const QString& text) {
    // The range begins at U+3000, so Japanese punctuation such as 、 or 。 counts by itself.
    // Full-width brackets such as （, at U+FF08, lie beyond its end and do not.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x3000 && c.unicode() <= 0x9fff; });
}

// The words of the English messages that their Japanese never uses, found in the text once the
// paths, the program's name and the options' names and values are taken out.
QStringList englishWordsIn(QString text, const QStringList& paths) {
    // Paths go first, while they are still whole. The patterns below would otherwise cut pieces
    // out of them, and a folder that happens to be called "file" would be reported as an English
    // word.
    for (const QString& path : paths) text.remove(path);
    // An option counts only at the start of a line or after a space, a bracket, 、 or a colon, so
    // the hyphen inside a word such as "read-only" does not begin one. A value joined by = goes
    // with its option: "--crop=yes" disappears whole. Anything in single quotes is taken out too.
    static const QRegularExpression names(
        QStringLiteral("ordelux-cli|(^|[\\s(（、:])--?[a-z][a-z0-9-]*(=\\S*)?|'[^']*'"),
        QRegularExpression::MultilineOption);
    // The replaced text is what the next pattern sees, so the three steps work in order: paths,
    // then names, then values. What remains should be prose alone.
    text.remove(names);
    // The values the options take, as the user gives them.
    static const QRegularExpression values(QStringLiteral("\\b(screens?|topleft|center|blur|status|stop)\\b"));
    text.remove(values);
    // Whole words only, in either case. Without Unicode properties a kana does not count as a
    // letter for \b, so an English word set directly against Japanese text, with no space between,
    // is still found.
    static const QRegularExpression words(
        QStringLiteral(
            "\\b(cannot|load|write|written|file|files|folder|takes|give|not|the|picture|pictures|"
            "wallpaper|desktop|exists|usage|options|value|warning|try|set|found|"
            "border|damaged|such|missing|unexpected|output|steps|exit|status|default|and|or|of|to|"
            "is|no|this|text|version)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const auto& m : words.globalMatch(text)) found << m.captured();
    found.removeDuplicates();
    return found;
}

// Saves the picture as a BMP under the test's folder and returns its full path, ready to be an
// argument. A name with a folder in it needs that folder to exist already, as twoInputsWithOneName
// arranges for "a/p.bmp" and "b/p.bmp".
QString savedBmp(const TempFolder& folder, const QString& name, const QImage& picture) {
    const QString path = folder.path(name);
    QImageWriter(path, "bmp").write(picture);
    return path;
}

// Stands in for the user at the window's file dialogs. A test sets open and save before it clicks,
// and the form then reads the answers from FileName and FilterIndex as it would after a real
// dialog. Questions are answered yes, and nothing here waits for a person.
class OneAnswerDialog : public CommonDialog {
  public:
    QString open, save;
    void ShowOpen() override { FileName = open; }
    int saveEntry = 1;  // the entry of the save dialog's filter chosen
    // Hands back the filter's entry beside the name, since either can choose the format: in
    // sameCompressedFilesAsTheWindow "w.jpg" is a JPEG under entry 1, and a bare "w" is one under
    // entry 3.
    void ShowSave() override {
        FileName = save;
        FilterIndex = saveEntry;
    }
    bool askYesNo(const QString&, const QString&) override { return true; }
    // Errors go to the test's log. A message box would stop the test until someone closed it, and
    // the text would be lost to whoever reads the failure.
    void showError(const QString&, const QString& text) override {
        qWarning("%s", qPrintable(text));
    }
};

// A photo-like picture, smooth with a few sharp shapes, never dark.
QImage photoLike(int width, int height) {
    // The gradient keeps red and green from 80 up to below 230: at width 200 the last column has
    // 80 + 150 * 199 / 200 = 229. shrinkOnLoad relies on that floor to tell the picture from the
    // black around it with a threshold of 40.
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // In Format_RGB32 a pixel is one 32-bit QRgb, so a line of the picture can be written as
        // an array of them. Another format would need a different element type here.
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(80 + 150 * x / width, 80 + 150 * y / height, 160);
    }
    QPainter painter(&picture);
    painter.setBrush(QColor(240, 200, 90));
    painter.drawEllipse(QRect(width / 5, height / 4, width / 3, height / 2));
    painter.fillRect(width * 2 / 3, height / 8, width / 8, height * 3 / 4, QColor(90, 220, 120));
    return picture;
}

// A JPEG whose EXIF block names an orientation, as cameras write it: right after the start.
QByteArray jpegWithOrientation(const QImage& stored, int orientation) {
    // Qt writes the picture first, and the EXIF block is then spliced into the finished bytes. The
    // stored pixels are not turned: a caller that wants an upright result has to pass them already
    // turned the opposite way.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    writer.write(stored);
    // Orientation 1 means upright, which is also what a JPEG without an EXIF block means, so the
    // file can go out as it is.
    if (orientation == 1) return jpeg;
    // The length 24 is given because the literal is full of zero bytes; without it the array would
    // end at the first one, after "Exif".
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    exif += char(orientation);
    exif += QByteArray(7, '\0');  // rest of the value, then no next directory
    QByteArray segment("\xff\xe1");
    // The segment's length counts its own two bytes and is stored high byte first. The block is 24
    // + 1 + 7 = 32 bytes, so 34 is written, as 0 and then 34.
    segment += char((exif.size() + 2) >> 8);
    segment += char((exif.size() + 2) & 0xff);
    // The first two bytes are the JPEG's start marker, which must stay in front; the new segment
    // goes right behind it and the rest follows unchanged.
    return jpeg.left(2) + segment + exif + jpeg.mid(2);
}

// The mean distance between two pictures per colour channel, from 0 to 255. The loops run over the
// size of a, so b must be at least as large, and a must not be empty because its area is the
// divisor.
int meanDifference(const QImage& a, const QImage& b) {
    // 64 bits, since a pixel can add up to 765: a picture of 2400 x 1203 could reach about 2.2
    // thousand million, more than a 32-bit int holds.
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    // The division drops the fraction, so a mean of 1.9 comes back as 1. A check for "at most 1"
    // therefore accepts anything below 2.
    return int(sum / (qint64(a.width()) * a.height() * 3));
}

}  // namespace

// Makes Failure known to Qt's type system, so that it can be a column of test data in
// codesAreWorded_data and be fetched again. The macro has to stand outside any namespace, hence
// the full name.
Q_DECLARE_METATYPE(ordelux::Failure)

class TestCli : public QObject {
    Q_OBJECT
  private slots:
    // One long command line with pictures first and options of several forms behind them, a value
    // after a space and one after "=". Only the parser runs, so none of the files named has to
    // exist.
    void validArguments() {
        const auto parsed =
            parseCliArguments({"a.jpg", "b.png", "-o", "out", "--preset", "3", "--autocut", "10",
                               "--fit", "--taskbar", "2", "--crop", "--jobs", "3", "--format=png"});
        QVERIFY2(parsed.ok(), qPrintable(parsed.error.words));
        const CliOptions& o = parsed.value;
        QCOMPARE(o.inputs, (QStringList{"a.jpg", "b.png"}));
        QCOMPARE(o.output, QStringLiteral("out"));
        // The frame comes from --preset 3 alone, 920 x 688. A size and a preset together are
        // refused, as the row "size and preset" in usageErrors_data shows.
        QCOMPARE(o.recipe.scr_w, 920);
        QCOMPARE(o.recipe.scr_h, 688);
        // The auto cut is kept as a whole number of quarters of a percent: 10 becomes 10 * 4 = 40.
        // The 0.25 in defaults becomes 1, the smallest step there is.
        QCOMPARE(o.recipe.autoCutValue.value(), 40);
        QVERIFY(o.recipe.scaling == Scaling::Fit);
        QVERIFY(o.recipe.placement == Placement::Centre);  // the default after --fit
        QCOMPARE(o.recipe.taskbarLifts, 2);
        QVERIFY(o.recipe.crop);
        QCOMPARE(o.jobs, 3);
        QCOMPARE(o.format, QByteArray("png"));
    }
    void defaults() {
        const auto parsed = parseCliArguments({"a.jpg", "-o", "x.bmp"});
        QVERIFY(parsed.ok());
        QCOMPARE(parsed.value.recipe.scr_w, 1024);
        QCOMPARE(parsed.value.recipe.scr_h, 768);
        // Without a scaling option the picture starts at the top left; after --fit the default is
        // the centre, which validArguments checks. The two defaults have to be kept apart.
        QVERIFY(parsed.value.recipe.placement == Placement::TopLeft);
        QVERIFY(!parsed.value.recipe.autoCutValue.has_value());
        QCOMPARE(parsed.value.format, QByteArray("bmp"));
        // -1 stands for no quality: a BMP has none to set. The JPEG below gets 90 with nothing
        // asked, and --lossless for WebP is carried as 100 in the same field.
        QCOMPARE(parsed.value.quality, -1);
        const auto jpeg = parseCliArguments({"a.jpg", "-o", "x.jpg"});
        QVERIFY(jpeg.ok());
        QCOMPARE(jpeg.value.quality, 90);
        const auto lossless = parseCliArguments({"a.jpg", "-o", "x.webp", "--lossless"});
        QVERIFY(lossless.ok());
        QCOMPARE(lossless.value.quality, 100);
        // The file --apply keeps itself is the window's PNG; a name or --format still decide.
        QCOMPARE(parseCliArguments({"a.jpg", "--apply"}).value.format, QByteArray("png"));
        // With a name given, --apply no longer chooses PNG: "w" has no extension, so the general
        // default, BMP, comes back.
        QCOMPARE(parseCliArguments({"a.jpg", "--apply", "-o", "w"}).value.format,
                 QByteArray("bmp"));
        QCOMPARE(parseCliArguments({"a.jpg", "--apply", "--format", "jpeg"}).value.format,
                 QByteArray("jpeg"));
        // The value "-5,7" starts with a dash and must still be read as the value of --place and
        // not as an unknown option.
        const auto placed = parseCliArguments({"a.jpg", "-o", "x", "--fill", "--place", "-5,7",
                                               "--autocut", "0.25", "--size", "1920x1080"});
        QVERIFY(placed.ok());
        QVERIFY(placed.value.recipe.placement == Placement::At);
        QCOMPARE(placed.value.recipe.place_x, -5);
        QCOMPARE(placed.value.recipe.place_y, 7);
        QCOMPARE(placed.value.recipe.autoCutValue.value(), 1);
        QCOMPARE(placed.value.recipe.scr_w, 1920);
    }
    // One fault to a row, in a command line that is otherwise complete, with a piece of the
    // message that has to name it. Keep new rows like that: with two faults, the one reported
    // would depend on the order of the parser's checks.
    void usageErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("no picture") << QStringList{"-o", "x"} << "no picture";
        QTest::newRow("no output") << QStringList{"a.jpg"} << "-o";
        QTest::newRow("unknown option") << QStringList{"a.jpg", "-o", "x", "--zoom"} << "--zoom";
        QTest::newRow("mistyped option")
            << QStringList{"a.jpg", "-o", "x", "--fil"} << "unknown option --fil; did you mean --fill?";
        QTest::newRow("several pictures into a PNG file")
            << QStringList{"a.jpg", "b.jpg", "-o", "w.png"} << "-o w.png names a .png file";
        // Two things at once: the extension is recognised in capitals, and --format webp does not
        // rescue the name. A name with a picture's extension means one file, whatever format is
        // asked for.
        QTest::newRow("several pictures into a JPEG file, format given")
            << QStringList{"a.jpg", "b.jpg", "-o", "w.JPEG", "--format", "webp"}
            << "but 2 pictures are written into a folder";
        QTest::newRow("missing value") << QStringList{"a.jpg", "-o", "x", "--size"} << "--size";
        QTest::newRow("bad size") << QStringList{"a.jpg", "-o", "x", "--size", "10x"} << "WxH";
        QTest::newRow("zero size") << QStringList{"a.jpg", "-o", "x", "--size", "0x10"} << "WxH";
        // 16384 is the largest side allowed, so 16385 is the first value refused.
        QTest::newRow("side beyond 16384")
            << QStringList{"a.jpg", "-o", "x", "--size", "16385x10"} << "16384";
        QTest::newRow("preset 9") << QStringList{"a.jpg", "-o", "x", "--preset", "9"} << "1 to 8";
        QTest::newRow("size and preset")
            << QStringList{"a.jpg", "-o", "x", "--preset", "1", "--size", "9x9"} << "once";
        // 0.3 lies between the steps 0.25 and 0.5. It is refused and not rounded, as the parser
        // keeps whole quarters only.
        QTest::newRow("autocut not a quarter")
            << QStringList{"a.jpg", "-o", "x", "--autocut", "0.3"} << "quarter";
        QTest::newRow("autocut 0")
            << QStringList{"a.jpg", "-o", "x", "--autocut", "0"} << "quarter";
        // 100.25 is a proper quarter, 401 of them, so only the upper limit can refuse it. The step
        // and the range are separate rules.
        QTest::newRow("autocut over 100")
            << QStringList{"a.jpg", "-o", "x", "--autocut", "100.25"} << "quarter";
        QTest::newRow("two scalings")
            << QStringList{"a.jpg", "-o", "x", "--fit", "--fill"} << "only one";
        QTest::newRow("bad place")
            << QStringList{"a.jpg", "-o", "x", "--place", "middle"} << "topleft";
        // 3000000000 is above 2147483647, the largest 32-bit int. It has to be refused as a bad
        // place, not wrapped round to a negative one.
        QTest::newRow("place beyond 32 bits")
            << QStringList{"a.jpg", "-o", "x", "--place", "3000000000,0"} << "X,Y";
        QTest::newRow("negative taskbar")
            << QStringList{"a.jpg", "-o", "x", "--taskbar", "-1"} << "--taskbar";
        QTest::newRow("taskbar beyond its limit, named as it is")
            << QStringList{"a.jpg", "-o", "x", "--taskbar", "1000001"} << "0 to 1000000";
        QTest::newRow("overwrite and skip-existing")
            << QStringList{"a.jpg", "-o", "x", "--overwrite", "--skip-existing"} << "not both";
        QTest::newRow("jobs 0") << QStringList{"a.jpg", "-o", "x", "--jobs", "0"} << "--jobs";
        QTest::newRow("format tiff")
            << QStringList{"a.jpg", "-o", "x", "--format", "tiff"} << "bmp, png, jpeg or webp";
        // An extension that is not known is an error, not a folder's name: "wall.tif" is refused,
        // where a plain "x" or "out" is accepted in other rows.
        QTest::newRow("unknown extension")
            << QStringList{"a.jpg", "-o", "wall.tif"} << "bmp, png, jpg, jpeg, webp";
        QTest::newRow("extension against format")
            << QStringList{"a.jpg", "-o", "wall.png", "--format", "jpeg"} << "does not match";
        QTest::newRow("quality 0")
            << QStringList{"a.jpg", "-o", "w.jpg", "--quality", "0"} << "1 to 100";
        QTest::newRow("quality of a PNG")
            << QStringList{"a.jpg", "-o", "w.png", "--quality", "50"} << "jpeg and webp";
        QTest::newRow("lossless JPEG")
            << QStringList{"a.jpg", "-o", "w.jpg", "--lossless"} << "webp";
        QTest::newRow("lossless and quality")
            << QStringList{"a.jpg", "-o", "w.webp", "--lossless", "--quality", "80"} << "not both";
        QTest::newRow("size of no kind")
            << QStringList{"a.jpg", "-o", "x", "--size", "screen2"} << "screens";
        QTest::newRow("span with a size")
            << QStringList{"a.jpg", "-o", "x", "--span", "--size", "9x9"} << "--span";
        QTest::newRow("bad colour")
            << QStringList{"a.jpg", "-o", "x", "--background", "#12"} << "#rrggbb";
        QTest::newRow("no colour name")
            << QStringList{"a.jpg", "-o", "x", "--background", "transparent"} << "SVG";
        QTest::newRow("tile and background")
            << QStringList{"a.jpg", "-o", "x", "--tile", "--background", "red"} << "--tile";
        QTest::newRow("apply two pictures")
            << QStringList{"a.jpg", "b.jpg", "--apply"} << "one picture";
        // A fixed size makes one wallpaper, so two pictures cannot be applied with it. The message
        // must point to the one size that takes several, "screens".
        QTest::newRow("apply two pictures for one screen")
            << QStringList{"a.jpg", "b.jpg", "--apply", "--size", "1920x1080"} << "--size screens";
        QTest::newRow("lock screen without apply")
            << QStringList{"a.jpg", "-o", "x", "--lock-screen"}
            << "--lock-screen goes with --apply";
        QTest::newRow("unknown desktop")
            << QStringList{"a.jpg", "--apply", "--desktop", "amiga"} << "gnome, cinnamon";
        QTest::newRow("value of a flag")
            << QStringList{"a.jpg", "-o", "x", "--crop=yes"} << "--crop";
    }
    // A mistyped long option is told the one it most likely meant, and only where one is near.
    void nearestOption_data() {
        // Rows for the guess offered after an unknown option, typed without its leading dashes.
        // Wrong guesses matter as much as right ones, so several rows expect none at all.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("meant");  // empty: no guess
        QTest::newRow("the start of one") << "fil" << "fill";
        QTest::newRow("a letter left out") << "qualty" << "quality";
        QTest::newRow("a letter too many") << "overwritte" << "overwrite";
        QTest::newRow("a letter changed") << "sise" << "size";
        QTest::newRow("two letters swapped") << "crpo" << "crop";
        // "skip" is nine letters short of "skip-existing", far too many changes for a mistyping.
        // It is found because it is the beginning of the name.
        QTest::newRow("the start of one with a dash") << "skip" << "skip-existing";
        QTest::newRow("upper case") << "Fill" << "fill";
        QTest::newRow("nothing near") << "zoom" << "";
        // One change turns "fitl" into "fit" and one turns it into "fill". With no reason to
        // prefer either, no name is offered.
        QTest::newRow("two as near") << "fitl" << "";
        QTest::newRow("a short option") << "x" << "";
        // Two letters typed and both to be replaced: a short name could be reached that way from
        // anything, so such a distance must not count as near.
        QTest::newRow("a word changed whole") << "ab" << "";
    }
    void nearestOption() {
        QFETCH(QString, typed);
        QFETCH(QString, meant);
        // The function returns no value when it has no guess; value_or turns that into an empty
        // string, so both outcomes compare with one column.
        QCOMPARE(nearestOptionName(typed).value_or(QString()), meant);
    }
    void usageErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, mentions);
        // The parser is called directly, with no process started, which keeps this long table
        // quick. The exit code for such errors is checked once, in usageErrorExitsWithTwo.
        const auto parsed = parseCliArguments(arguments);
        QVERIFY(!parsed.ok());
        QVERIFY2(parsed.error.words.contains(mentions), qPrintable(parsed.error.words));
    }
    void usageErrorExitsWithTwo() {
        // The error and one line that points to the help; the help itself would bury it.
        const Run run = runCli({"--size", "big", "a.jpg", "-o", "x"}, inLocale("C"));
        QCOMPARE(run.exitCode, 2);
        const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
        // Exactly two lines: the fault itself and the pointer to the help. The locale is fixed to
        // C above because the words are compared here.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith("ordelux-cli: --size"), qPrintable(run.err));
        QCOMPARE(lines[1], QStringLiteral("Try 'ordelux-cli --help'."));
        QVERIFY(run.out.isEmpty());
        // A fault found once the pictures are planned is a usage error too.
        const Run twice = runCli({"a/p.bmp", "b/p.bmp", "-o", "out"}, inLocale("C"));
        // Neither picture exists, yet the answer is 2 and not 1: both would become out/p.bmp, and
        // that clash is found from the names before a picture has to be read.
        QCOMPARE(twice.exitCode, 2);
        QVERIFY2(twice.err.endsWith("Try 'ordelux-cli --help'.\n"), qPrintable(twice.err));
        // Run in whatever locale the test has, so only an option's name is looked for, which is
        // the same in either language.
        const Run help = runCli({"--help"});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains("--autocut"));
        // The whole line is compared, so this has to change together with the program's version
        // number.
        QCOMPARE(runCli({"--version"}).out.trimmed(), QStringLiteral("ordelux-cli 1.0.0"));
    }

    // Which locale settings ask for Japanese: the first set of LC_ALL, LC_MESSAGES, LANG; and
    // LANGUAGE first, unless that locale is C.
    void languageOfTheLocale_data() {
        // The four settings are in the order in which japaneseAsked takes them, LANGUAGE last
        // although it is consulted first. A row in another order would test something else without
        // failing to compile.
        QTest::addColumn<QStringList>("settings");  // LC_ALL, LC_MESSAGES, LANG, LANGUAGE
        QTest::addColumn<bool>("japanese");
        QTest::newRow("nothing set") << QStringList{"", "", "", ""} << false;
        QTest::newRow("LANG C") << QStringList{"", "", "C", ""} << false;
        QTest::newRow("LANG Japanese") << QStringList{"", "", "ja_JP.UTF-8", ""} << true;
        QTest::newRow("LANG English") << QStringList{"", "", "en_US.UTF-8", ""} << false;
        QTest::newRow("LC_MESSAGES before LANG")
            << QStringList{"", "ja_JP.UTF-8", "en_GB.UTF-8", ""} << true;
        // C.UTF-8 is a setting like any other: it wins over the two Japanese ones behind it, and
        // it means English.
        QTest::newRow("LC_ALL before all")
            << QStringList{"C.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", ""} << false;
        QTest::newRow("LANGUAGE first") << QStringList{"", "", "en_US.UTF-8", "ja:en"} << true;
        // Only the first language in the list counts. English comes first here, so the "ja" behind
        // it and the Japanese LANG change nothing.
        QTest::newRow("LANGUAGE in second place")
            << QStringList{"", "", "ja_JP.UTF-8", "en_US:ja"} << false;
        // Under the C locale LANGUAGE is ignored; a script that sets LANG=C expects plain English.
        // The POSIX row below holds the same rule for the locale's other name.
        QTest::newRow("LANGUAGE under C") << QStringList{"", "", "C", "ja"} << false;
        QTest::newRow("POSIX") << QStringList{"POSIX", "", "", "ja"} << false;
        QTest::newRow("Japanese without a country") << QStringList{"ja", "", "", ""} << true;
        // The language code has to be compared in full: "jv" shares its first letter with "ja" and
        // is another language.
        QTest::newRow("Javanese is not Japanese") << QStringList{"", "", "jv_ID", ""} << false;
    }
    void languageOfTheLocale() {
        QFETCH(QStringList, settings);
        QFETCH(bool, japanese);
        // The settings are passed in as strings, so the order of precedence can be tested without
        // touching the environment of the test process.
        QCOMPARE(japaneseAsked(settings[0], settings[1], settings[2], settings[3]), japanese);
    }

    // Each code of the plan, the batch, the folders and the file job is worded with its values,
    // a cause after the words it belongs to.
    void codesAreWorded_data() {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("words");
        // Takes a Failure by value, fills in its details and returns the copy. The order is width,
        // height, count, limit, path, detail; a row gives 0 or {} for those its message does not
        // use.
        const auto with = [](Failure failure, qint64 width, qint64 height, qint64 count,
                             qint64 limit, const QString& path, const QString& detail) {
            failure.width = width;
            failure.height = height;
            failure.count = count;
            failure.limit = limit;
            failure.path = path;
            failure.detail = detail;
            return failure;
        };
        // The byte 0xff cannot occur in UTF-8, though a file name on Linux may hold it. The
        // messages have to show it as \xff, so that the user can tell which file is meant.
        const QString odd = pathFromNative("dir/na\xffme.bmp");
        QTest::newRow("no screen") << Failure(PlanError::NoScreen)
                                   << "no screen to take the size from";
        QTest::newRow("frame too large")
            << with(PlanError::FrameTooLarge, 20000, 1200, 0, 0, {}, {})
            << "the screens make a frame of 20000x1200, beyond 16384 a side";
        QTest::newRow("shared output, its bytes shown")
            << with(PlanError::SharedOutput, 0, 0, 0, 0, odd, {})
            << "two pictures would both be written to dir/na\\xffme.bmp";
        QTest::newRow("shared screen output")
            << with(PlanError::SharedScreenOutput, 0, 0, 0, 0, "w-A.png", {})
            << "two wallpapers would both be written to w-A.png";
        // For this code, count is the number of pictures and limit the number of screens. The
        // memory row below uses the same two fields for bytes.
        QTest::newRow("pictures for screens")
            << with(PlanError::PicturesForScreens, 0, 0, 3, 2, {}, {})
            << "3 pictures for 2 screens: give one picture per screen, or one for all";
        QTest::newRow("composed exists")
            << with(PlanError::ComposedExists, 0, 0, 0, 0, "/w/all.png", {})
            << "/w/all.png exists (give --overwrite to replace it)";
        QTest::newRow("no scratch folder")
            << with(PlanError::NoScratchFolder, 0, 0, 0, 0, "/tmp", {})
            << "cannot make a folder in /tmp";
        // One byte more than 52 MB is told as 53: rounding up keeps the message from naming an
        // amount that would not be enough. The limit of 1 << 20 is exactly 1 MB.
        QTest::newRow("memory, rounded up to MB")
            << with(PlanError::NeedsMoreMemory, 0, 0, (std::int64_t(52) << 20) + 1, 1 << 20, {}, {})
            << "needs about 53 MB of memory, more than the 1 MB this run may use";
        QTest::newRow("wallpaper memory")
            << with(WallpaperError::NoMemory, 1920, 1080, 0, 0, {}, {})
            << "not enough memory for a wallpaper of 1920x1080";
        QTest::newRow("scaled too large")
            << with(WallpaperError::ScaledTooLarge, 16384, 2457600, 0, 0, {}, {})
            << "the picture scaled to 16384x2457600 would be larger than the largest that loads "
               "(16384x16384 dots)";
        QTest::newRow("output exists")
            << with(WallpaperError::OutputExists, 0, 0, 0, 0, odd, {})
            << "dir/na\\xffme.bmp exists (give --overwrite to replace it, or --skip-existing to "
               "keep it)";
        // The format travels in detail in small letters, "webp", and the message shows it in
        // capitals.
        QTest::newRow("format unavailable")
            << with(WallpaperError::FormatUnavailable, 0, 0, 0, 0, {}, "webp")
            << "this system cannot write WEBP files (Qt's image format plugins are missing)";
        // because() attaches the load's failure as the cause, and the words of both are joined by
        // a colon. The code outside says what was being done, the one inside why it failed.
        QTest::newRow("not loaded, with the load's cause")
            << Failure(WallpaperError::NotLoaded).because(LoadError::Incomplete)
            << "cannot load: the file is cut short or damaged";
        QTest::newRow("not written, with the save's cause")
            << with(WallpaperError::NotWritten, 0, 0, 0, 0, odd, {}).because(SaveError::Quota)
            << "cannot write dir/na\\xffme.bmp: the disk quota is reached";
        // Builds the failure the way a failed folder does: the system's error number becomes a
        // save failure, told that it happened at the folder, and that becomes the cause of
        // FolderNotMade. The rows below then differ only in the error number.
        const auto folder = [&](int error) {
            return with(SaveError::FolderNotMade, 0, 0, 0, 0, odd, {})
                .because(saveFailureOf(error, FailedAt::Folder));
        };
        const QString notMade = "cannot make the folder dir/na\\xffme.bmp: ";
        QTest::newRow("folder: permission")
            << folder(EACCES) << notMade + "no permission to make a folder there";
        QTest::newRow("folder: a file on the way")
            << folder(ENOTDIR) << notMade + "a file that is not a folder stands on its way";
        QTest::newRow("folder: read-only") << folder(EROFS) << notMade + "the place is read-only";
        // A quota met while making a folder is worded as a full disk, unlike the quota met while
        // writing a file, which has its own words two groups above.
        QTest::newRow("folder: quota, as a full disk") << folder(EDQUOT) << notMade + "the disk is full";
        QTest::newRow("folder: too long") << folder(ENAMETOOLONG) << notMade + "the path is too long";
        // ENOENT has no wording of its own here, so the system's text is passed on. The expected
        // text is asked from strerror as well, because it differs between systems.
        QTest::newRow("folder: the system's words")
            << folder(ENOENT) << notMade + QString::fromLocal8Bit(std::strerror(ENOENT));
    }
    void codesAreWorded() {
        QFETCH(Failure, failure);
        QFETCH(QString, words);
        QCOMPARE(failureWords(failure), words);
    }

    // The command line speaks one language at a time: English by default, Japanese under a
    // Japanese locale, never both in one run: its usage faults and Qt's parser's, the loader's
    // and the writer's reasons, a taken name, the screens' count, a desktop that cannot be set,
    // the warnings and the help.
    void failuresInTheUsersLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("kind");  // which failure
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("words");
        // Adds two rows for one failure, one under the C locale and one under ja_JP.UTF-8, with
        // the same exit code. Only the words may depend on the language.
        const auto both = [](const char* kind, int exitCode, const char* english,
                             const char* japanese) {
            QTest::addRow("%s, English", kind) << "C" << kind << exitCode << english;
            QTest::addRow("%s, Japanese", kind)
                << "ja_JP.UTF-8" << kind << exitCode << QString::fromUtf8(japanese);
        };
        // The first column is more than a label: the test takes kind + ".bmp" as the input's name,
        // so "cut", "text" and "missing" also choose the file. Renaming one of these rows means
        // renaming its file there.
        both("cut", 1, "cannot load: the file is cut short",
             "読み込めません: ファイルが途中で切れているか、壊れています。");
        both("damaged", 1, "cannot load: the picture's data is damaged",
             "読み込めません: 画像のデータが壊れています。");
        both("text", 1, "cannot load: not a picture file",
             "読み込めません: 画像ファイルではないか");
        both("missing", 1, ": no such file", ": ファイルが見つかりません。");
        both("no folder", 1, "the folder does not exist", "保存先のフォルダーがありません。");
        both("usage", 2, "--preset takes 1 to 8, not 9",
             "--preset には 1～8 を指定します。9 は指定できません");
        // This message and the next are Qt's own parser's in English; in Japanese they must come
        // out translated like the program's, or one run would mix two languages.
        both("no value", 2, "Missing value after '-o'.", "-o に値がありません");
        both("value of a flag", 2, "Unexpected value after '--crop'.",
             "--crop には値を指定できません");
        both("skip and overwrite", 2, "give --overwrite or --skip-existing, not both",
             "--overwrite と --skip-existing はどちらか一方だけを指定してください");
        both("unknown desktop", 2, "--desktop takes gnome, cinnamon",
             "--desktop には gnome, cinnamon");
        both("mistyped option", 2, "unknown option --overwrit; did you mean --overwrite?",
             "不明なオプションです: --overwrit（--overwrite のことですか？）");
        both("several into a file", 2,
             "names a .bmp file, but 2 pictures are written into a folder: give a folder",
             "ファイルの名前ですが、2 枚の画像はフォルダーに書き出されます。フォルダーを指定");
        both("exists", 1, "exists (give --overwrite to replace it, or --skip-existing to keep it)",
             "はすでにあります（置き換えるには --overwrite を、残すには --skip-existing を指定");
        // Exit code 2, although the screens have to be counted first: too many pictures for them
        // is a fault of the command line, while a picture that fails gives 1.
        both("screens count", 2, "2 pictures for 1 screens: give one picture per screen",
             "画像が 2 枚、画面が 1 つです。画面ごとに 1 枚ずつか");
        both("no desktop", 1, "cannot set the wallpaper: no desktop to set the wallpaper on",
             "壁紙を設定できません: 壁紙を設定するデスクトップがありません");
        // A warning leaves the exit code at 0, since the wallpaper is still written.
        both("warning", 0, "warning: auto cut found no border to cut",
             "警告: 自動カットで切り取る縁が見つかりませんでした");
        both("help", 0, "usage: ordelux-cli [options] PICTURE... -o OUTPUT",
             "使い方: ordelux-cli [オプション] 画像... -o 出力先");
    }
    void failuresInTheUsersLanguage() {
        QFETCH(QString, locale);
        QFETCH(QString, kind);
        QFETCH(int, exitCode);
        QFETCH(QString, words);
        TempFolder folder;
        const QByteArray whole = fileBytes(savedBmp(folder, "whole.bmp", patternPicture(20, 20)));
        // Half the bytes of a good BMP: its header stays sound and promises more data than there
        // is. That is a different failure from "text.bmp", which is no picture from its first
        // byte.
        writeBytes(folder.path("cut.bmp"), whole.left(whole.size() / 2));
        writeBytes(folder.path("text.bmp"), "not a picture at all");
        // For "cut" and "text" this is one of the files just written, and for "missing" a file
        // that was not made, which is the point of that row. The branches below replace it for the
        // other kinds.
        QString input = folder.path(kind + ".bmp");
        QString output = folder.path("out.bmp");
        QStringList arguments;
        const QString picture = folder.path("whole.bmp");
        if (kind == "damaged") {
            // The middle of a JPEG's coded data overwritten, as a bad sector leaves it.
            input = folder.path("damaged.jpg");
            QVERIFY(QImageWriter(input, "jpeg").write(photoLike(200, 150)));
            QByteArray jpeg = fileBytes(input);
            // The bytes are overwritten in place and the length stays the same, so the loader must
            // report damaged data and not a file cut short.
            for (int i = 0; i < 100; ++i) jpeg[jpeg.size() / 2 + i] = char(0xA5 ^ i);
            writeBytes(input, jpeg);
        } else if (kind == "no folder") {
            input = picture;
            // The parent folder is left unmade. When the output names a single file, the program
            // has to report that and not create the folder.
            output = folder.path("nowhere/out.bmp");
        } else if (kind == "exists") {
            input = picture;
            writeBytes(output, "old");
        } else if (kind != "cut" && kind != "text" && kind != "missing") {
            // The remaining kinds fail for reasons outside the picture, so they get a sound one;
            // otherwise a load error could hide the failure they are after.
            input = picture;
        }
        if (kind == "usage")
            arguments = {input, "-o", output, "--preset", "9"};
        else if (kind == "no value")
            arguments = {input, "-o"};
        else if (kind == "value of a flag")
            arguments = {input, "-o", output, "--crop=yes"};
        else if (kind == "skip and overwrite")
            arguments = {input, "-o", output, "--overwrite", "--skip-existing"};
        else if (kind == "unknown desktop")
            arguments = {input, "--apply", "--desktop", "amiga"};
        else if (kind == "mistyped option")
            arguments = {input, "-o", output, "--overwrit"};
        else if (kind == "several into a file")
            arguments = {input, input, "-o", output};
        // Qt's offscreen screen is the one screen; no desktop is named and no display is there.
        else if (kind == "screens count")
            arguments = {input,    input,     "--apply", "--desktop", "x11",
                         "--size", "screens", "-o",      output};
        else if (kind == "no desktop")
            arguments = {input, "--apply", "--desktop", "x11", "-o", output};
        else if (kind == "warning")
            arguments = {folder.path("plain.bmp"), "-o", output, "--autocut", "5"};
        else if (kind == "help")
            arguments = {"--help"};
        else
            arguments = {input, "-o", output};
        // One flat colour from edge to edge gives auto cut no border to find, which brings out the
        // warning.
        if (kind == "warning") savedBmp(folder, "plain.bmp", solidPicture(20, 20, Qt::red));
        QProcessEnvironment environment = inLocale(locale);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // With no display to connect to, "--desktop x11" cannot reach a real desktop. The row "no
        // desktop" then fails on any machine, and a developer's own wallpaper is left alone.
        environment.remove("DISPLAY");
        environment.insert("XDG_RUNTIME_DIR", folder.root());  // else Qt says where it went
        const Run run = runCli(arguments, environment);
        // Errors and warnings go to one stream and the help to the other. Joined, both are held to
        // the rule of one language.
        const QString said = run.out + run.err;
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(said.contains(words), qPrintable(said));
        const bool japanese = locale.startsWith("ja");
        // Beyond the paths, the program's and the options' names, the other language has no
        // word in it.
        if (japanese) {
            // The folder's root comes last because input and output begin with it. Taken out
            // first, it would leave pieces such as "/out.bmp", and the full paths would no longer
            // match.
            const QStringList english = englishWordsIn(said, {input, output, folder.root()});
            QVERIFY2(english.isEmpty(), qPrintable(english.join(", ") + "\n" + said));
        } else {
            QString withoutPaths = said;
            withoutPaths.remove(input).remove(output).remove(folder.root());
            // The paths are removed here too: the temporary folder may lie under a directory with
            // a Japanese name, which says nothing about the program's own words.
            QVERIFY2(!hasJapanese(withoutPaths), qPrintable(said));
        }
    }

    // Every message of the Japanese catalogue is translated, and keeps the places (%1, %2...)
    // of its English: a missing one would show its value nowhere, or the wrong one.
    void catalogueIsComplete() {
        QFile file(QStringLiteral(ORDELUX_CLI_CATALOGUE));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        int messages = 0;
        // In the catalogue a message's source stands before its translation, so when a translation
        // is reached this holds the English it belongs to.
        QString source;
        static const QRegularExpression place(QStringLiteral("%\\d"));
        // The set of places in a text, sorted and without repeats. Japanese word order may put %2
        // before %1 or use one twice; what counts is that both texts use the same ones.
        const auto places = [](const QString& text) {
            QStringList found;
            for (const auto& m : place.globalMatch(text)) found << m.captured();
            found.sort();
            found.removeDuplicates();
            return found;
        };
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == QLatin1String("source")) {
                source = xml.readElementText();
            } else if (xml.name() == QLatin1String("translation")) {
                // The attributes have to be read before readElementText, which moves the reader on
                // to the end of the element. Qt's tools mark a message that is not finished, or no
                // longer used, with a type, so any type at all fails.
                const QString type = xml.attributes().value("type").toString();
                const QString translation = xml.readElementText();
                ++messages;
                QVERIFY2(type.isEmpty(), qPrintable(type + ": " + source));
                QVERIFY2(!translation.isEmpty(), qPrintable(source));
                // A translation without a Japanese letter passes only when it equals its source,
                // for text with nothing to translate. Anything else would be English left behind
                // in altered form.
                QVERIFY2(hasJapanese(translation) || source == translation,
                         qPrintable(source + " -> " + translation));
                QCOMPARE(places(translation), places(source));
            }
        }
        // The loop also ends at a fault in the XML. Without this check, a file broken halfway
        // would pass on the messages before the break.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // Guards against a pass on nothing: an empty catalogue, or one whose elements have other
        // names, would get through the loop without a single comparison.
        QVERIFY(messages > 150);
    }

    void fitAndFill_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QSize>("fit");
        QTest::addColumn<QSize>("fill");
        // The scales are 1920 / 4000 = 0.48 and 1080 / 1000 = 1.08. Fit takes the smaller, giving
        // 1920 x 480, and fill the larger, giving 4320 x 1080.
        QTest::newRow("wider than the frame")
            << QSize(4000, 1000) << QSize(1920, 1080) << QSize(1920, 480) << QSize(4320, 1080);
        QTest::newRow("taller than the frame")
            << QSize(1000, 3000) << QSize(1024, 768) << QSize(256, 768) << QSize(1024, 3072);
        QTest::newRow("same aspect")
            << QSize(640, 480) << QSize(1280, 960) << QSize(1280, 960) << QSize(1280, 960);
        // Fit: 200 * 1024 / 333 = 615.02, so 615. Fill: 333 * 768 / 200 = 1278.72, so 1279.
        // Cutting the fraction off would give 1278.
        QTest::newRow("odd: rounds to the nearest dot")
            << QSize(333, 200) << QSize(1024, 768) << QSize(1024, 615) << QSize(1279, 768);
        QTest::newRow("one dot") << QSize(1, 1) << QSize(800, 600) << QSize(600, 600)
                                 << QSize(800, 800);
        // Fitted, the line's height would be 0.064 of a dot and round to 0, an empty picture; it
        // is held at 1. Filled, it is 4800000 dots long: the size is still computed here, and it
        // is the wallpaper that refuses it.
        QTest::newRow("thin line keeps at least one dot")
            << QSize(10000, 1) << QSize(640, 480) << QSize(640, 1) << QSize(4800000, 480);
        QTest::newRow("camera photo into full HD")
            << QSize(6000, 4000) << QSize(1920, 1080) << QSize(1620, 1080) << QSize(1920, 1280);
        // The two roundings go opposite ways: 16384 * 0.108 = 1769.47 goes down to 1769, and 10000
        // * 0.1171875 = 1171.875 goes up to 1172.
        QTest::newRow("panorama into full HD")
            << QSize(16384, 10000) << QSize(1920, 1080) << QSize(1769, 1080) << QSize(1920, 1172);
        // 1080 / 1000 * 1000 is not 1080 in floating point: the deciding side is set, not scaled.
        QTest::newRow("scale with no exact binary form")
            << QSize(1000, 1000) << QSize(1920, 1080) << QSize(1080, 1080) << QSize(1920, 1920);
    }
    void fitAndFill() {
        QFETCH(QSize, picture);
        QFETCH(QSize, frame);
        QTEST(fitSize(picture, frame), "fit");
        QTEST(fillSize(picture, frame), "fill");
    }
    void shrinkOnLoad_data() {
        // Both rows must give the same wallpaper. The second stores the photo on its side, so the
        // shrinking has to work from the upright size and not from the stored one.
        QTest::addColumn<bool>("turned");
        QTest::newRow("upright") << false;
        QTest::newRow("stored turned, EXIF orientation 6") << true;
    }
    // A JPEG shrunk while decoded gives the wallpaper of the whole picture: the geometry of the
    // full size (2400 x 1203 fits as 320 x 160; its quarter, 600 x 301, would give 320 x 161) and
    // nearly the same pixels.
    void shrinkOnLoad() {
        QFETCH(bool, turned);
        TempFolder folder;
        const QImage upright = photoLike(2400, 1203);
        const QString input = folder.path("photo.jpg");
        // The pixels are turned by -90 degrees and orientation 6 tells the reader to turn them
        // back by 90, so both files show the same upright photo.
        writeBytes(input,
                   turned ? jpegWithOrientation(upright.transformed(QTransform().rotate(-90)), 6)
                          : jpegWithOrientation(upright, 1));
        WallpaperRecipe recipe;
        recipe.scr_w = 320;
        recipe.scr_h = 240;
        recipe.scaling = Scaling::Fit;
        recipe.placement = Placement::Centre;
        // The photo is 2400 / 320 = 7.5 times the size needed. A quarter, 600 wide, still leaves
        // something to reduce; an eighth would be 300, less than the 320 wanted, and would have to
        // be enlarged.
        QCOMPARE(decodeShrink(input, recipe), 4);

        const Run run = runCli({input, "--fit", "--place", "center", "--size", "320x240", "-o",
                                folder.path("wall.bmp")});
        QCOMPARE(run.exitCode, 0);
        QImage wallpaper;
        QVERIFY(wallpaper.load(folder.path("wall.bmp")));
        QCOMPARE(wallpaper.size(), QSize(320, 240));
        for (int y = 0; y < 240; ++y) {
            // The fitted height is 1203 * 320 / 2400 = 160.4, so 160 rows, and (240 - 160) / 2 =
            // 40 are left black above and below. A geometry taken from the shrunk picture would
            // have 161 rows and move an edge.
            const bool inside = y >= 40 && y < 200;  // 160 rows, centred
            for (const int x : {0, 160, 319})
                QVERIFY2((qRed(wallpaper.pixel(x, y)) > 40) == inside,
                         qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
        }
        const Result<QImage> whole = LoadPicture(input);
        QVERIFY(whole.ok());
        // The loader has already applied the turn: the size is 2400 x 1203 for the file stored on
        // its side too.
        QCOMPARE(whole.value.size(), upright.size());
        // The reference: the same recipe on the picture decoded at full size, within this process.
        // It shows what the program's shorter way has to come close to.
        const QImage fromWhole = makeWallpaper(whole.value, recipe, allCores()).value.picture;
        QVERIFY(meanDifference(wallpaper.convertToFormat(QImage::Format_RGB32), fromWhole) <= 1);
    }

    // Scaling that cannot have its memory fails the picture: it never writes a black wallpaper
    // as if all went well.
    void scalingWithoutMemoryFails() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer reserves more address space than the limit leaves");
#else
        TempFolder folder;
        // The input is only 40 x 30, so loading it fits easily under the limit. It is the scaled
        // copy that cannot have its memory.
        const QString input = savedBmp(folder, "small.bmp", patternPicture(40, 30));
        QProcess process;
        // The modifier runs in the child between fork and exec, so the limit binds the program
        // under test and not the test itself.
        process.setChildProcessModifier([] {
            const rlimit limit{400u << 20, 400u << 20};  // a 16384 x 16384 copy needs 1 GB
            setrlimit(RLIMIT_AS, &limit);
        });
        process.start(QStringLiteral(ORDELUX_CLI),
                      {input, "--stretch", "--size", "16384x16384", "-o", folder.path("huge.bmp")});
        QVERIFY(process.waitForFinished(120000));
        // An orderly failure with its own exit code: the program has to notice that the memory was
        // refused, and not be ended by it.
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(process.readAllStandardError().contains("memory"), "no reason given");
        QVERIFY(!QFileInfo::exists(folder.path("huge.bmp")));
#endif
    }

    // A line one dot wide filling a wide frame would be millions of dots long: refused with the
    // size it would have, at once and without the memory, and nothing written.
    void fillBeyondTheLargestPictureFails() {
        TempFolder folder;
        const QString input = savedBmp(folder, "line.bmp", solidPicture(1, 2000, Qt::red));
        const Run run =
            runCli({input, "--fill", "--size", "1920x1080", "-o", folder.path("w.bmp")});
        QCOMPARE(run.exitCode, 1);
        // Filling 1920 dots from a line one dot wide scales it by 1920, and 2000 * 1920 = 3840000
        // is the height the message must name.
        QVERIFY2(run.err.contains("1920x3840000"), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(folder.path("w.bmp")));
        // The same line fitted stays small and is written.
        QCOMPARE(
            runCli({input, "--fit", "--size", "1920x1080", "-o", folder.path("w.bmp")}).exitCode,
            0);
    }

    void batchWithABrokenFile() {
        TempFolder folder;
        const QString good1 = savedBmp(folder, "one.bmp", patternPicture(50, 40));
        const QString good2 = savedBmp(folder, "two.bmp", solidPicture(20, 30, Qt::red));
        const QString broken = folder.path("broken.jpg");
        // The first bytes are those of a JPEG and the rest is text, so the file's beginning and
        // its name both promise a picture that is not there.
        writeBytes(broken, QByteArray("\xff\xd8\xff\xe0") + " not really a jpeg");
        const QString out = folder.path("out");
        const Run run = runCli({good1, broken, good2, "-o", out, "--size", "64x48", "--jobs", "2"});
        // One failed picture makes the whole run end with 1, but the good ones, before and after
        // it in the list, are still written.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(broken), qPrintable(run.err));
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);  // one line for the one failure
        // The folder holds the two good results and nothing else: no empty or half-written file
        // for the broken picture.
        QCOMPARE(QDir(out).entryList(QDir::Files), (QStringList{"one.bmp", "two.bmp"}));
        QImage two;
        QVERIFY(two.load(out + "/two.bmp"));
        // With no scaling asked, the picture keeps its 20 x 30 dots at the top left corner and the
        // rest of the 64 x 48 frame is black.
        QCOMPARE_PICTURES(two, placedOnBlack(solidPicture(20, 30, Qt::red), 64, 48, 0, 0));
    }
    // Largest first; a picture starts only when it fits beside those at work, and the order is
    // kept while it waits; one larger than the whole budget is handed out at once as refused.
    void schedulerKeepsWithinTheBudget() {
        BatchScheduler scheduler({{100, 100}, {300, 300}, {200, 200}, {900, 900}, {50, 50}}, 400, 4);
        // The index is the picture's place in the list as given, not the order of handing out: 900
        // is the largest and comes first, with index 3. It holds no memory, as the 300 taken next
        // would not fit otherwise.
        const BatchTicket refused = *scheduler.tryTake();
        QCOMPARE(refused.index, 3);
        QVERIFY(!refused.fits);
        QVERIFY(refused.refusal.is(PlanError::NeedsMoreMemory));
        QCOMPARE(refused.refusal.count, 900);
        QCOMPARE(refused.refusal.limit, 400);
        const BatchTicket first = *scheduler.tryTake();
        QCOMPARE(first.index, 1);
        QVERIFY(first.fits);
        QVERIFY(!scheduler.tryTake().has_value());  // 300 + 200 > 400: the 200 waits
        scheduler.release(first);
        const BatchTicket second = *scheduler.tryTake();
        QCOMPARE(second.index, 2);
        // The 50 is not let in ahead of the 100: with the 200 at work the next largest that is
        // left goes first.
        const BatchTicket third = *scheduler.tryTake();  // 200 + 100 fit together
        QCOMPARE(third.index, 0);
        QCOMPARE(scheduler.tryTake()->index, 4);  // and 50 beside them
        // Two kinds of "nothing" have to be told apart. An empty optional means that pictures are
        // left but must wait for memory; a ticket that is false means that none is left and the
        // worker can stop.
        const std::optional<BatchTicket> end = scheduler.tryTake();
        QVERIFY(end.has_value() && !*end);
    }
    // Each picture's share of the cores counts the pictures that will be at work beside it, the
    // idle workers' next ones included: a full batch gives each one core from the first picture
    // on (none decodes in bands), a picture alone gets them all, and memory that holds the next
    // pictures back leaves their cores to those at work.
    void schedulerSharesTheCores_data() {
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("workers");
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<QList<int>>("threads");  // of each ticket, taken without giving back
        // Twelve pictures keep all eight workers busy, so the eight cores are split 8 / 8 = 1. The
        // test stops at eight tickets, one per worker.
        QTest::newRow("full batch") << 12 << 8 << qint64(10000) << QList<int>(8, 1);
        QTest::newRow("alone") << 1 << 8 << qint64(10000) << QList<int>{8};
        QTest::newRow("fewer pictures than workers") << 2 << 8 << qint64(10000) << QList<int>{4, 4};
        // 8 / 3 is rounded down to 2 and the two cores left over stay unused; rounding up would
        // start nine threads on eight cores.
        QTest::newRow("three workers") << 3 << 3 << qint64(10000) << QList<int>{2, 2, 2};
        // At a cost of 100 each, a budget of 200 holds two pictures. The other six workers would
        // only wait, so the two at work share the cores as 8 / 2 = 4.
        QTest::newRow("memory for two") << 6 << 8 << qint64(200) << QList<int>{4, 4};
        QTest::newRow("memory for one") << 6 << 8 << qint64(100) << QList<int>{8};
    }
    void schedulerSharesTheCores() {
        QFETCH(int, pictures);
        QFETCH(int, workers);
        QFETCH(qint64, budget);
        QFETCH(QList<int>, threads);
        // The last argument is the number of cores, fixed at 8 so that the expected shares do not
        // depend on the machine that runs the test.
        BatchScheduler scheduler(std::vector<PictureCost>(std::size_t(pictures), {100, 100}),
                                 budget, workers, 8);
        QList<int> taken;
        // Tickets are taken as the workers would take them at the start, and none is released, so
        // the memory of the earlier ones stays in use.
        while (int(taken.size()) < workers) {
            const std::optional<BatchTicket> ticket = scheduler.tryTake();
            if (!ticket || !*ticket) break;  // waits for memory, or none left
            taken << ticket->threads;
        }
        QCOMPARE(taken, threads);
    }
    // The last picture of a batch, handed out once the others are done, gets every core.
    void lastPictureOfABatchGetsTheCores() {
        BatchScheduler scheduler(std::vector<PictureCost>(3, {100, 100}), 10000, 2, 8);
        // take() waits until a picture can be handed out, where tryTake() returns at once. The
        // budget is far above the cost here, so neither call has to wait.
        const BatchTicket first = scheduler.take();
        const BatchTicket second = scheduler.take();
        QCOMPARE(first.threads, 4);
        QCOMPARE(second.threads, 4);
        scheduler.release(first);
        scheduler.release(second);
        // The third picture has no other beside it or behind it, so it gets 8 threads, where the
        // first two had to share and got 4.
        QCOMPARE(scheduler.take().threads, 8);
    }
    // Sizes come from the headers: a JPEG's frame behind its EXIF block (with the turn named
    // there), a PNG's size whatever its depth.
    void headersAsDeclared() {
        TempFolder folder;
        writeBytes(folder.path("turned.jpg"), jpegWithOrientation(photoLike(120, 70), 6));
        const PictureHeader jpeg = readPictureHeader(folder.path("turned.jpg"));
        QCOMPARE(jpeg.format, PictureFormat::Jpeg);
        // The header gives the size as stored, 120 x 70. uprightSize swaps the sides for
        // orientation 6; whoever compares the picture with a frame needs that one.
        QCOMPARE(jpeg.size, QSize(120, 70));
        QCOMPARE(jpeg.orientation, 6);
        QCOMPARE(jpeg.uprightSize(), QSize(70, 120));

        // The same 100 x 50 picture is saved with 16 bits a channel and then with 8. The pixel
        // count has to be 5000 for both, as it describes the picture and not its bytes.
        QImage deep(100, 50, QImage::Format_RGBA64);
        deep.fill(QColor(10, 20, 30, 128));
        QVERIFY(deep.save(folder.path("deep.png")));
        QImage shallow(100, 50, QImage::Format_ARGB32);
        shallow.fill(QColor(10, 20, 30, 128));
        QVERIFY(shallow.save(folder.path("shallow.png")));
        const PictureCost deepCost = pictureCost(folder.path("deep.png"), QSize(10, 10));
        const PictureCost shallowCost = pictureCost(folder.path("shallow.png"), QSize(10, 10));
        QCOMPARE(deepCost.pixels, 5000);
        QCOMPARE(shallowCost.pixels, 5000);
        // At the least the file and the decoded picture beside it.
        QVERIFY(deepCost.bytes >= QFileInfo(folder.path("deep.png")).size() + 5000 * 4);
        // A decoded picture takes at least 4 bytes a pixel, 20000 here. It is only a lower bound:
        // a cost set too low would let the scheduler start more than fits.
        QVERIFY(shallowCost.bytes >= QFileInfo(folder.path("shallow.png")).size() + 5000 * 4);
    }
    void waitingTakeWakesWhenMemoryIsGivenBack() {
        BatchScheduler scheduler({{300, 300}, {200, 200}}, 400, 2);
        const BatchTicket first = scheduler.take();
        // Written by the waiting thread and read by this one, so it has to be atomic. It starts at
        // -2, which cannot be taken for the index 1 expected later.
        std::atomic<int> second{-2};
        // 300 + 200 is more than the budget of 400, so this take() has to sleep until release()
        // wakes it. If the release did not notify the sleeper, the check below would run into its
        // ten seconds.
        std::thread waiter([&] { second = scheduler.take().index; });
        QCOMPARE(second.load(), -2);
        scheduler.release(first);
        QTRY_COMPARE_WITH_TIMEOUT(second.load(), 1, 10000);
        waiter.join();
    }
    // A budget forced small: pictures that fit run one at a time and come out right; the one
    // that cannot fit at all is named with its reason, and nothing is written for it.
    void batchWithinAForcedMemoryBudget() {
        TempFolder folder;
        const QStringList small = {savedBmp(folder, "a.bmp", patternPicture(300, 200)),
                                   savedBmp(folder, "b.bmp", patternPicture(200, 300)),
                                   savedBmp(folder, "c.bmp", patternPicture(250, 250))};
        // Decoded, this picture alone takes 2000 * 1500 * 4 = 12000000 bytes, far beyond the 700K
        // forced below, so waiting for the others could not help it.
        const QString big = savedBmp(folder, "big.bmp", patternPicture(2000, 1500));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ORDELUX_MEMORY_BUDGET", "700K");  // one small picture at a time
        const QString out = folder.path("out");
        const Run run =
            runCli(small + QStringList{big, "-o", out, "--size", "64x48", "--fill", "--jobs", "4"},
                   environment);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(big) && run.err.contains("memory"), qPrintable(run.err));
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
        QCOMPARE(QDir(out).entryList(QDir::Files), (QStringList{"a.bmp", "b.bmp", "c.bmp"}));
        // The three are made again, one to a run and without the forced budget. Equal bytes show
        // that waiting for memory changes when a picture is made and not what comes out.
        for (const QString& name : QStringList{"a", "b", "c"}) {
            const Run alone = runCli({folder.path(name + ".bmp"), "-o", folder.path(name + "1.bmp"),
                                      "--size", "64x48", "--fill"});
            QCOMPARE(alone.exitCode, 0);
            QCOMPARE(fileBytes(out + "/" + name + ".bmp"), fileBytes(folder.path(name + "1.bmp")));
        }
    }
    // Under a memory limit that cannot hold the picture, the reason says so and nothing is
    // written (no black wallpaper reported as done): the budget knows the address-space limit
    // and refuses the picture up front; forced beyond the limit, the load finds no memory.
    void pictureBeyondTheMemoryLimit_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("forcedBudget");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the budget within ulimit -v") << "C" << QString() << "more than the";
        QTest::newRow("English, the budget forced beyond it") << "C"
                                                              << "10G"
                                                              << "not enough memory";
        QTest::newRow("Japanese, the budget forced beyond it") << "ja_JP.UTF-8"
                                                               << "10G"
                                                               << "メモリが足りません";
    }
    void pictureBeyondTheMemoryLimit() {
        QFETCH(QString, locale);
        QFETCH(QString, forcedBudget);
        QFETCH(QString, reason);
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer reserves far more address space than any limit allows");
#else
        TempFolder folder;
        const QString input = folder.path("big.jpg");
        // One flat colour makes a small JPEG that grows to 8000 * 8000 * 4 = 256000000 bytes when
        // decoded, so the file can be read under the limit but the picture cannot be held.
        QVERIFY(QImageWriter(input, "jpeg").write(solidPicture(8000, 8000, Qt::darkGreen)));
        const QString output = folder.path("wall.bmp");
        // 200 MB: room for the program, not for the 256 MB the decoded picture takes.
        QProcess process;
        QProcessEnvironment environment = inLocale(locale);
        // A budget set in the session that runs the tests would otherwise reach the first row too,
        // which is about the limit the program works out by itself.
        environment.remove("ORDELUX_MEMORY_BUDGET");
        if (!forcedBudget.isEmpty()) environment.insert("ORDELUX_MEMORY_BUDGET", forcedBudget);
        process.setProcessEnvironment(environment);
        // The shell sets the limit and exec then puts the program in its place, so the limit stays
        // and the exit code is the program's own. The paths go in as $0, $1 and $2, so a space in
        // one needs no quoting.
        process.start("/bin/sh", {"-c", "ulimit -v 200000 && exec \"$0\" \"$1\" -o \"$2\"",
                                  QStringLiteral(ORDELUX_CLI), input, output});
        QVERIFY(process.waitForFinished(120000));
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(err.contains(reason), qPrintable(err));
        QVERIFY(!QFile::exists(output));
        // The input is the only file left: no wallpaper, and no temporary file of an attempt that
        // was given up.
        QCOMPARE(QDir(folder.root()).entryList(QDir::Files), QStringList{"big.jpg"});
#endif
    }
    void existingOutputIsKeptWithoutOverwrite() {
        TempFolder folder;
        const QString input = savedBmp(folder, "in.bmp", patternPicture(10, 10));
        const QString output = folder.path("wall.bmp");
        writeBytes(output, "old");
        const Run kept = runCli({input, "-o", output});
        QCOMPARE(kept.exitCode, 1);
        QVERIFY(kept.err.contains("--overwrite"));
        // The old bytes are compared, since the file's mere existence would not show whether it
        // had been emptied before the refusal.
        QCOMPARE(fileBytes(output), QByteArray("old"));
        QCOMPARE(runCli({input, "-o", output, "--overwrite", "--size", "16x16"}).exitCode, 0);
        QImage replaced;
        QVERIFY(replaced.load(output));
        QCOMPARE(replaced.size(), QSize(16, 16));
    }
    void twoInputsWithOneName() {
        TempFolder folder;
        QDir(folder.root()).mkdir("a");
        QDir(folder.root()).mkdir("b");
        const QString a = savedBmp(folder, "a/p.bmp", patternPicture(5, 5));
        const QString b = savedBmp(folder, "b/p.bmp", patternPicture(6, 6));
        const Run run = runCli({a, b, "-o", folder.path("out")});
        // Both would be written to out/p.bmp, and one would be lost. That is a fault of the
        // command line, hence 2, where an output that is already there gives 1.
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.contains("p.bmp"));
    }

    // An output that is not an ordinary file is never replaced, even when asked to overwrite.
    void aPipeAtTheOutputIsKept_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("reason");
        QTest::newRow("English") << "C"
                                 << "it is not replaced";
        QTest::newRow("Japanese") << "ja_JP.UTF-8"
                                  << "置き換えはしません";
    }
    void aPipeAtTheOutputIsKept() {
        QFETCH(QString, locale);
        QFETCH(QString, reason);
        TempFolder folder;
        const QString input = savedBmp(folder, "in.bmp", patternPicture(10, 10));
        const QString output = folder.path("pipe.bmp");
        // Nobody reads from this pipe, so a program that simply opened it for writing would hang.
        // The run can only end in time if the kind of entry is looked at first.
        QCOMPARE(::mkfifo(QFile::encodeName(output).constData(), 0666), 0);
        const Run run =
            runCli({input, "-o", output, "--overwrite", "--size", "16x16"}, inLocale(locale));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        struct stat entry {};
        // lstat describes the entry itself. Still being a pipe shows that no finished file was
        // moved over its name, which a failed exit code alone would not prove.
        QCOMPARE(::lstat(QFile::encodeName(output).constData(), &entry), 0);
        QVERIFY(S_ISFIFO(entry.st_mode));
    }

    // The same work through the window (auto cut at 10 %, centre, save) and the command line.
    void sameWallpaperAsTheWindow() {
        TempFolder folder;
        const QString input = savedBmp(
            folder, "photo.bmp", borderedPicture(900, 500, 40, Qt::black, QColor(30, 160, 90)));
        OneAnswerDialog dialog;
        dialog.open = input;
        dialog.save = folder.path("window.bmp");
        Form1 form(dialog);
        // The form gets an empty action for the end of the program, so that nothing the test does
        // in the window can end the test program.
        form.setProgramEnd([] {});
        form.show();
        // The form runs its commands on a worker, so a click has to be followed by a wait. The
        // next click would otherwise act on a picture not yet loaded, or the file would be
        // compared before it is written.
        const auto click = [&form](const char* name) {
            QTest::mouseClick(form.findChild<QPushButton*>(name), Qt::LeftButton);
            QTRY_VERIFY(!form.commandRunning());  // a decode or a write ends on a worker
        };
        // The clicks follow the steps of the command line below: load, cut, centre, save. The
        // order matters, because the picture has to be centred at the size the cut leaves.
        click("Command3");
        click("Command9");
        click("Command2");
        click("Command4");
        // 900 - 2 * 40 = 820: the cut took exactly the black border from both sides. Without this
        // check, a cut that did nothing in either program would still compare as equal.
        QCOMPARE(form.workState().img_w, 820);

        const QString cliOut = folder.path("cli.bmp");
        const Run run = runCli({input, "--autocut", "10", "--place", "center", "-o", cliOut});
        QCOMPARE(run.exitCode, 0);
        QImage fromWindow, fromCli;
        QVERIFY(fromWindow.load(dialog.save));
        QVERIFY(fromCli.load(cliOut));
        // The pixels are compared before the bytes, so a difference in the picture shows up as
        // that and not just as two files that differ.
        QCOMPARE_PICTURES(fromCli, fromWindow);
        QCOMPARE(fileBytes(cliOut), fileBytes(dialog.save));
    }
    // The window and the command line write JPEG and WebP with the same settings: the same
    // file, byte for byte, whether the name's extension or the save dialog's entry asks for it.
    void sameCompressedFilesAsTheWindow_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("entry");  // of the save dialog's filter
        QTest::addColumn<QStringList>("cliFormat");
        QTest::addColumn<QByteArray>("magic");  // the file's first bytes
        // Entry 1 is left selected in both rows that have an extension, and the file is still of
        // the extension's kind: the name wins over the dialog's entry.
        QTest::newRow("JPEG by its extension") << "w.jpg" << 1 << QStringList{}
                                               << QByteArray("\xff\xd8\xff");
        QTest::newRow("WebP by its extension") << "w.webp" << 1 << QStringList{}
                                               << QByteArray("RIFF");
        QTest::newRow("JPEG by the entry") << "w" << 3 << QStringList{"--format", "jpeg"}
                                           << QByteArray("\xff\xd8\xff");
        QTest::newRow("WebP by the entry") << "w" << 4 << QStringList{"--format", "webp"}
                                           << QByteArray("RIFF");
    }
    void sameCompressedFilesAsTheWindow() {
        QFETCH(QString, name);
        QFETCH(int, entry);
        QFETCH(QStringList, cliFormat);
        QFETCH(QByteArray, magic);
        TempFolder folder;
        const QString input = savedBmp(folder, "photo.bmp", photoLike(700, 500));
        // Two folders, so that both files can have the same name. The name decides the format, and
        // it has to be the same on both sides.
        QVERIFY(QDir().mkpath(folder.path("window")) && QDir().mkpath(folder.path("cli")));
        OneAnswerDialog dialog;
        dialog.open = input;
        dialog.save = folder.path("window/" + name);
        dialog.saveEntry = entry;
        Form1 form(dialog);
        form.setProgramEnd([] {});
        form.show();
        for (const char* command : {"Command3", "Command2", "Command4"}) {
            QTest::mouseClick(form.findChild<QPushButton*>(command), Qt::LeftButton);
            QTRY_VERIFY(!form.commandRunning());  // a decode or a write ends on a worker
        }
        const QString cliOut = folder.path("cli/" + name);
        const Run run = runCli(QStringList{input, "--place", "center", "-o", cliOut} + cliFormat);
        QCOMPARE(run.exitCode, 0);
        const QByteArray fromWindow = fileBytes(dialog.save);
        // Equality alone would also hold for two BMP files or two empty ones. The first bytes
        // prove that the format asked for was really written; if not, the failure shows the first
        // four in hexadecimal.
        QVERIFY2(fromWindow.startsWith(magic), fromWindow.left(4).toHex().constData());
        QCOMPARE(fromWindow, fileBytes(cliOut));
    }
    // One picture written under a picture file's name is that file, in its format.
    void onePictureIntoAPngFile() {
        TempFolder folder;
        const QImage picture = patternPicture(30, 20);
        const QString input = savedBmp(folder, "in.bmp", picture);
        const QString output = folder.path("w.png");
        // The frame has the size of the picture, so nothing is scaled or left black and the result
        // can be compared with the input dot for dot.
        const Run run = runCli({input, "--size", "30x20", "-o", output});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(fileBytes(output).startsWith("\x89PNG\r\n\x1a\n"));
        QImage written;
        QVERIFY(written.load(output));
        // Both are brought to one format first, as a PNG may be loaded in another one than the
        // picture was made in.
        QCOMPARE_PICTURES(written.convertToFormat(QImage::Format_RGB32),
                          picture.convertToFormat(QImage::Format_RGB32));
    }
    // The window's stretch and the command line's are one resampler: the same file, byte for
    // byte, reducing on one axis and enlarging on the other.
    void sameStretchAsTheWindow() {
        TempFolder folder;
        // From 1500 x 301 to 1024 x 768 the width shrinks and the height grows, so both directions
        // of the resampler are used in one picture.
        const QString input = savedBmp(folder, "photo.bmp", patternPicture(1500, 301));
        OneAnswerDialog dialog;
        dialog.open = input;
        dialog.save = folder.path("window.bmp");
        Form1 form(dialog);
        form.setProgramEnd([] {});
        form.show();
        for (const char* name : {"Command3", "Command8", "Command4"}) {
            QTest::mouseClick(form.findChild<QPushButton*>(name), Qt::LeftButton);
            QTRY_VERIFY(!form.commandRunning());  // a decode or a write ends on a worker
        }
        QCOMPARE(QSize(form.workState().img_w, form.workState().img_h), QSize(1024, 768));

        const QString cliOut = folder.path("cli.bmp");
        const Run run = runCli({input, "--stretch", "--size", "1024x768", "-o", cliOut});
        QCOMPARE(run.exitCode, 0);
        QImage fromWindow;
        QVERIFY(fromWindow.load(dialog.save));
        // Two wrong files could be equal too, so the window's must not be plain black. QImage's
        // comparison also looks at the format; without the conversion, a black picture of another
        // format would count as different.
        QVERIFY(fromWindow !=
                solidPicture(1024, 768, Qt::black).convertToFormat(fromWindow.format()));
        QCOMPARE(fileBytes(cliOut), fileBytes(dialog.save));
    }
};

// Gives the tests a QApplication, which the form and its buttons need, and then runs the private
// slots, a test with a _data function once for each of its rows.
QTEST_MAIN(TestCli)
#include "tst_cli.moc"
