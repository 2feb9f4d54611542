// The window's Japanese words of a failure's code: each code has its words, with the values
// they name in their places, and a cause after what it caused.
#include <QtTest>

#include "desktops/desktop_error.h"
#include "imageio/picture_errors.h"
#include "imageio/picture_limits.h"
#include "test_support.h"
#include "window/failure_texts.h"

namespace ordelux {

namespace {

// A failure that carries the picture's size. The same code can have two wordings: OutOfMemory
// without a size speaks of the file, and with 4120 by 63503 it names those dots, so the rows below
// test both.
Failure sized(LoadError code, qint64 width, qint64 height) {
    Failure failure(code);
    failure.width = width;
    failure.height = height;
    return failure;
}

}  // namespace

class TestFailureTexts : public QObject {
    Q_OBJECT

  private slots:
    void wordsOfCodes_data() {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing") << Failure(LoadError::Missing)
                                 << QStringLiteral("ファイルが見つかりません。");
        // The count and the limit differ, 1200 against 1000, so words that swapped the two values
        // would not match.
        Failure scans(LoadError::TooManyScans);
        scans.count = 1200;
        scans.limit = 1000;
        QTest::newRow("scans, both counts")
            << scans
            << QStringLiteral(
                   "JPEG の走査（スキャン）が多すぎます（1200 回）。読み込めるのは 1000 "
                   "回までです。");
        QTest::newRow("memory of the file")
            << Failure(LoadError::OutOfMemory)
            << QStringLiteral("メモリが足りません。ファイルを読み込めませんでした。");
        QTest::newRow("memory of a picture")
            << sized(LoadError::OutOfMemory, 4120, 63503)
            << QStringLiteral(
                   "メモリが足りません。4120×63503 ドットの画像を読み込めませんでした。");
        // The limits come from the loader's constants, so the row follows them when they change.
        // "%2" stands twice in the words, and the second arg() fills both places.
        QTest::newRow("too large, with the limits")
            << sized(LoadError::TooLargePicture, 70000, 10)
            << QStringLiteral(
                   "画像が大きすぎます（70000×10 ドット）。読み込めるのは一辺 %1 ドットまで、"
                   "面積 %2×%2 ドット分までです。")
                   .arg(kMaxPictureLongSide)
                   .arg(kMaxPictureSide);
        Failure precision(LoadError::JpegPrecision);
        precision.count = 12;
        QTest::newRow("12-bit JPEG")
            << precision << QStringLiteral("12 ビットの JPEG には対応していません。");
        QTest::newRow("disk full")
            << Failure(SaveError::DiskFull) << QStringLiteral("ディスクの空きが足りません。");
        Failure bmp(SaveError::BmpLimit);
        bmp.width = 70000;
        bmp.height = 40000;
        QTest::newRow("BMP beyond its limits")
            << bmp
            << QStringLiteral(
                   "70000×40000 ドットの画像は BMP 形式の上限を超えるため保存できません。");
        // The path belongs in the words of the failure itself. The cause attached with because()
        // follows after a colon, in its own words.
        Failure folder(SaveError::FolderNotMade);
        folder.path = QStringLiteral("/x/y");
        QTest::newRow("folder not made, and why")
            << std::move(folder).because(Failure(SaveError::NotAFolder))
            << QStringLiteral(
                   "フォルダー /x/y を作れません: 途中に、フォルダーではないファイルがあります");
        // A failure made from a string has no code to look up, so its words must come back
        // unchanged.
        QTest::newRow("usage words as they are")
            << Failure(QStringLiteral("as given")) << QStringLiteral("as given");
    }
    void wordsOfCodes() {
        QFETCH(Failure, failure);
        QFETCH(QString, expected);
        QCOMPARE(text::failureText(failure), expected);
    }

    // A code that has no words would show an empty message box.
    void everyCodeHasWords() {
        // The loop casts each number from 0 up to the named code, so that code has to stay the
        // last of its enum: one added after it would not be visited.
        for (int code = 0; code <= int(LoadError::JpegPrecision); ++code)
            QVERIFY2(!text::failureText(Failure(LoadError(code))).isEmpty(),
                     qPrintable(QString::number(code)));
        for (int code = 0; code <= int(SaveError::FolderNotMade); ++code) {
            // The braces matter: with round brackets this line would declare a function that takes
            // a SaveError named code, not a variable.
            Failure failure{SaveError(code)};
            // Each code gets a cause, needed or not, so that wordings which quote one have
            // something to quote.
            failure.cause = std::make_shared<const Failure>(SaveError::DiskFull);
            QVERIFY2(!text::failureText(failure).isEmpty(), qPrintable(QString::number(code)));
        }
        for (int code = 0; code <= int(DesktopError::NoLockScreenPicture); ++code) {
            Failure failure{DesktopError(code)};
            // The desktop codes get a detail as well as a cause, for wordings that name either.
            failure.detail = QStringLiteral("x11");
            failure.cause = std::make_shared<const Failure>(SaveError::DiskFull);
            QVERIFY2(!text::failureText(failure).isEmpty(), qPrintable(QString::number(code)));
        }
    }
};

}  // namespace ordelux

// Turning a code into words needs no window, so the test runs on a core application without a GUI.
QTEST_GUILESS_MAIN(ordelux::TestFailureTexts)
#include "tst_failure_texts.moc"
