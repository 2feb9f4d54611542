// Pictures in memory and on disk: drawing, decoding (and refusing), writing BMP files atomically.
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QScopeGuard>

#include "surface/picture_file.h"
#include "surface/surface.h"
#include "test_support.h"

namespace {

QByteArray encoded(const QImage& picture, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(picture);
    return bytes;
}

// A 24-bit BMP header declaring a size, with no pixels behind it.
QByteArray bmpHeader(qint32 width, qint32 height) {
    QByteArray header(54, '\0');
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

// Runs `work` in a child process as the user nobody; the child's exit code is returned.
int asNobody(const std::function<int()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
        _exit(work());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

// Root reads and writes everything: a refusal by permission bits is checked as nobody.
// `attempt` returns 0 when the refusal came as expected.
void expectRefusedForOthers(const TempFolder& folder, const std::function<int()>& attempt) {
    if (geteuid() == 0) {
        QFile::setPermissions(folder.root(), QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ExeOther);
        QCOMPARE(asNobody(attempt), 0);
    } else {
        QCOMPARE(attempt(), 0);
    }
}

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

qint64 freeBytes(const QString& folder) {
    struct statvfs info {};
    statvfs(QFile::encodeName(folder).constData(), &info);
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

}  // namespace

class TestSurface : public QObject {
    Q_OBJECT
  private slots:
    void resizingKeepsWhatWasDrawn() {
        Surface surface(4, 3);
        surface.fillBox(0, 0, 4, 3, qRgb(1, 2, 3));
        surface.growTo(6, 2);
        QCOMPARE(surface.width(), 6);
        QCOMPARE(surface.height(), 3);
        QCOMPARE(surface.backing().pixel(3, 2), qRgb(1, 2, 3));
        QCOMPARE(surface.backing().pixel(5, 0), qRgb(0, 0, 0));
        QCOMPARE(surface.Point(3, 2), 0x030201u);  // red in the low byte
    }
    void snapshotStaysAsTaken() {
        Surface surface(3, 3);
        const QImage snapshot = surface.Image();
        surface.fillBox(0, 0, 3, 3, qRgb(255, 255, 255));
        QCOMPARE(snapshot.pixel(1, 1), qRgb(0, 0, 0));
    }

    void loadsEveryFormat_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("bmp") << QByteArray("bmp") << "p.bmp";
        QTest::newRow("png") << QByteArray("png") << "p.png";
        QTest::newRow("bmp named .jpg: content decides") << QByteArray("bmp") << "p.jpg";
        QTest::newRow("hidden file") << QByteArray("bmp") << ".hidden.bmp";
    }
    void loadsEveryFormat() {
        QFETCH(QByteArray, format);
        QFETCH(QString, name);
        TempFolder folder;
        const QImage picture = patternPicture(23, 17);
        writeBytes(folder.path(name), encoded(picture, format));
        const Result<QImage> loaded = LoadPicture(folder.path(name));
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(loaded.value.format(), QImage::Format_RGB32);
        QCOMPARE_PICTURES(loaded.value, picture);
    }
    void loadsJpeg() {
        TempFolder folder;
        writeBytes(folder.path("p.jpeg"),
                   encoded(solidPicture(40, 30, QColor(200, 40, 40)), "jpeg"));
        const Result<QImage> loaded = LoadPicture(folder.path("p.jpeg"));
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(loaded.value.size(), QSize(40, 30));
        QVERIFY(qAbs(qRed(loaded.value.pixel(20, 15)) - 200) < 8);
    }
    void loadsGif() {
        const Result<QImage> loaded = LoadPicture(testData("pattern.gif"));
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(loaded.value.size(), QSize(6, 4));
        QCOMPARE(QColor(loaded.value.pixel(0, 0)), QColor(0, 0, 255));
        QCOMPARE(QColor(loaded.value.pixel(5, 3)), QColor(0, 255, 0));
        QCOMPARE(QColor(loaded.value.pixel(2, 2)), QColor(255, 0, 0));
    }
    void transparencyBecomesItsColourOverBlack() {
        const Result<QImage> loaded = LoadPicture(testData("transparent.gif"));
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(loaded.value.format(), QImage::Format_RGB32);
        QCOMPARE(QColor(loaded.value.pixel(1, 1)), QColor(0, 0, 0));
        QCOMPARE(QColor(loaded.value.pixel(2, 2)), QColor(255, 255, 0));

        TempFolder folder;
        QImage halfRed(2, 1, QImage::Format_ARGB32);
        halfRed.fill(qRgba(255, 0, 0, 128));
        writeBytes(folder.path("a.png"), encoded(halfRed, "png"));
        const Result<QImage> png = LoadPicture(folder.path("a.png"));
        QVERIFY(png.ok());
        QVERIFY(qAbs(qRed(png.value.pixel(0, 0)) - 128) <= 1);
        QCOMPARE(qGreen(png.value.pixel(0, 0)), 0);
    }
    // Some cameras write a few stray bytes before the end marker; the picture is whole.
    void strayBytesBeforeTheEndMarkerLoad() {
        TempFolder folder;
        QByteArray jpeg = encoded(patternPicture(64, 48), "jpeg");
        QCOMPARE(jpeg.right(2), QByteArray("\xff\xd9"));
        jpeg.insert(jpeg.size() - 2, QByteArray("\x00\x01\x02", 3));
        writeBytes(folder.path("camera.jpg"), jpeg);
        const Result<QImage> loaded = LoadPicture(folder.path("camera.jpg"));
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(loaded.value.size(), QSize(64, 48));
    }
    void exifOrientationIsApplied() {
        TempFolder folder;
        QImage picture = solidPicture(40, 20, Qt::white);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        QVERIFY(writer.write(picture));
        writeBytes(folder.path("rotated.jpg"), bytes);
        const Result<QImage> loaded = LoadPicture(folder.path("rotated.jpg"));
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(loaded.value.size(), QSize(20, 40));
    }

    // A JPEG can be shrunk while it is decoded: each side divided, rounded up.
    void jpegShrinksWhileDecoding_data() {
        QTest::addColumn<int>("denominator");
        QTest::addColumn<QSize>("size");
        QTest::newRow("full size") << 1 << QSize(100, 61);
        QTest::newRow("half") << 2 << QSize(50, 31);
        QTest::newRow("quarter") << 4 << QSize(25, 16);
        QTest::newRow("eighth") << 8 << QSize(13, 8);
    }
    void jpegShrinksWhileDecoding() {
        QFETCH(int, denominator);
        QFETCH(QSize, size);
        TempFolder folder;
        writeBytes(folder.path("p.jpg"),
                   encoded(solidPicture(100, 61, QColor(30, 140, 220)), "jpeg"));
        PictureLoadOptions options;
        options.jpeg.scaleDenominator = denominator;
        const Result<QImage> loaded = LoadPicture(folder.path("p.jpg"), options);
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(loaded.value.size(), size);
        const QColor centre = loaded.value.pixelColor(size.width() / 2, size.height() / 2);
        QVERIFY2(qAbs(centre.red() - 30) < 6 && qAbs(centre.green() - 140) < 6 &&
                     qAbs(centre.blue() - 220) < 6,
                 qPrintable(centre.name()));
    }

    // A panorama longer than the square's side loads; the limits themselves are checked on
    // crafted headers below.
    void panoramaLoads_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("width");
        QTest::newRow("jpeg 16385 wide") << QByteArray("jpeg") << 16385;
        QTest::newRow("jpeg 65500 wide, the format's own limit") << QByteArray("jpeg") << 65500;
        QTest::newRow("png 65535 wide") << QByteArray("png") << 65535;
    }
    void panoramaLoads() {
        QFETCH(QByteArray, format);
        QFETCH(int, width);
        TempFolder folder;
        const QImage picture = solidPicture(width, 2, Qt::gray);
        writeBytes(folder.path("wide"), encoded(picture, format));
        const Result<QImage> loaded = LoadPicture(folder.path("wide"));
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(loaded.value.size(), picture.size());
    }
    // Far more than Qt's default allocation limit allows, well inside ours.
    void largePhotoLoads() {
        TempFolder folder;
        writeBytes(folder.path("big.bmp"), encoded(solidPicture(9000, 7000, Qt::darkCyan), "bmp"));
        const Result<QImage> loaded = LoadPicture(folder.path("big.bmp"));
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(loaded.value.size(), QSize(9000, 7000));
    }

    // A large JPEG is decoded into memory prepared ahead of the decoder: the very same pixels.
    void largeJpegDecodesAsQtDoes() {
        TempFolder folder;
        const QByteArray jpeg = encoded(patternPicture(3000, 2000), "jpeg");
        writeBytes(folder.path("large.jpg"), jpeg);
        const Result<QImage> loaded = LoadPicture(folder.path("large.jpg"));
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QImage plain;
        QVERIFY(plain.loadFromData(jpeg, "jpeg"));
        QCOMPARE_PICTURES(loaded.value, plain);
    }

    void brokenFilesAreRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reasonPart");
        const QByteArray jpeg = encoded(patternPicture(120, 90), "jpeg");
        const QByteArray bmp = encoded(patternPicture(50, 40), "bmp");
        const QByteArray png = encoded(patternPicture(50, 40), "png");
        const QByteArray gif = fileBytes(testData("pattern.gif"));
        QByteArray corruptJpeg = jpeg;
        for (int i = 0; i < 200; ++i) corruptJpeg[jpeg.size() / 2 + i] = char(0xA5 ^ i);
        QByteArray random(4096, '\0');
        for (int i = 0; i < random.size(); ++i) random[i] = char((i * 7919 + 13) % 251);
        QByteArray ppm = encoded(patternPicture(8, 8), "ppm");

        QTest::newRow("zero bytes") << QByteArray() << "空";
        QTest::newRow("random bytes") << random << "形式";
        QTest::newRow("another format under a picture's name") << ppm << "形式";
        QTest::newRow("truncated jpeg") << jpeg.left(jpeg.size() / 2) << "途中";
        QTest::newRow("corrupt jpeg") << corruptJpeg << "";
        QTest::newRow("jpeg header only") << jpeg.left(20) << "";
        QTest::newRow("truncated bmp") << bmp.left(bmp.size() - 10) << "途中";
        QTest::newRow("truncated png") << png.left(png.size() / 2) << "";
        QTest::newRow("truncated gif") << gif.left(gif.size() - 3) << "途中";
        QTest::newRow("bmp declaring 20000 x 20000") << bmpHeader(20000, 20000) << "20000";
    }
    void brokenFilesAreRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reasonPart);
        TempFolder folder;
        writeBytes(folder.path("broken.jpg"), bytes);
        const Result<QImage> loaded = LoadPicture(folder.path("broken.jpg"));
        QVERIFY(!loaded.ok());
        QVERIFY(!loaded.error.isEmpty());
        QVERIFY2(loaded.error.contains(reasonPart), qPrintable(loaded.error));
    }

    void unusablePaths() {
        TempFolder folder;
        QVERIFY(QDir(folder.root()).mkdir("folder.jpg"));
        QVERIFY(QFile::link(folder.path("nowhere.jpg"), folder.path("dangling.jpg")));
        QCOMPARE(examinePath(folder.path("folder.jpg")), PathKind::Directory);
        QCOMPARE(examinePath(folder.path("dangling.jpg")), PathKind::DanglingLink);
        QCOMPARE(examinePath(folder.path("nowhere.jpg")), PathKind::Missing);
        QVERIFY(LoadPicture(folder.path("folder.jpg")).error.contains("フォルダー"));
        QVERIFY(LoadPicture(folder.path("dangling.jpg")).error.contains("リンク"));
        QCOMPARE(examinePath("/dev/null"), PathKind::Other);
        QVERIFY(!LoadPicture("/dev/null").ok());
    }
    void unreadableFileNamesThePermission() {
        TempFolder folder;
        const QString path = folder.path("secret.bmp");
        writeBytes(path, encoded(patternPicture(5, 5), "bmp"));
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
        expectRefusedForOthers(folder, [&path] {
            const Result<QImage> loaded = LoadPicture(path);
            return !loaded.ok() && loaded.error.contains("権限") ? 0 : 1;
        });
    }

    void savesA24BitBmpUnderTheExactName() {
        TempFolder folder;
        const QImage picture = patternPicture(31, 7);
        const QString path = folder.path("wallpaper");  // no .bmp: written as named
        const Status saved = SavePicture(picture, path);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        const QByteArray bytes = fileBytes(path);
        QVERIFY(bytes.startsWith("BM"));
        QCOMPARE(int(quint8(bytes[28])), 24);
        QImage back;
        QVERIFY(back.loadFromData(bytes, "bmp"));
        QCOMPARE_PICTURES(back, picture);
        QCOMPARE(entriesOf(folder.root()), QStringList{"wallpaper"});
    }

    // The file is the one Qt's own BMP writer makes, whatever the row padding, and a picture
    // taller than one written piece comes out whole.
    void bmpIsWhatQtWrites_data() {
        QTest::addColumn<QSize>("size");
        for (const int width : {1, 2, 3, 4, 5})
            QTest::newRow(qPrintable(QStringLiteral("%1 wide").arg(width))) << QSize(width, 3);
        QTest::newRow("many pieces") << QSize(1001, 1300);
    }
    void bmpIsWhatQtWrites() {
        QFETCH(QSize, size);
        TempFolder folder;
        QImage picture = patternPicture(size.width(), size.height());
        picture.setDotsPerMeterX(kDotsPerMeter);
        picture.setDotsPerMeterY(kDotsPerMeter);
        QVERIFY(SavePicture(picture, folder.path("w.bmp")).ok());
        QCOMPARE(fileBytes(folder.path("w.bmp")), encoded(picture, "bmp"));
    }

    void bmpLimits_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("fits");
        QTest::newRow("largest preset") << 1280 << 1024 << true;
        QTest::newRow("16384 square") << 16384 << 16384 << true;
        QTest::newRow("beyond 2 GiB") << 30000 << 30000 << false;
        QTest::newRow("empty") << 0 << 10 << false;
    }
    void bmpLimits() {
        QFETCH(int, width);
        QFETCH(int, height);
        QTEST(fitsInBmp(width, height), "fits");
    }
    void emptyPictureIsRefusedBeforeWriting() {
        TempFolder folder;
        QVERIFY(!SavePicture(QImage(), folder.path("x.bmp")).ok());
        QVERIFY(entriesOf(folder.root()).isEmpty());
    }

    void directoryAtTheNameSurvives() {
        TempFolder folder;
        QVERIFY(QDir(folder.root()).mkdir("taken.bmp"));
        const Status saved = SavePicture(patternPicture(4, 4), folder.path("taken.bmp"));
        QVERIFY(!saved.ok());
        QVERIFY2(saved.error.contains("フォルダー"), qPrintable(saved.error));
        QVERIFY(QFileInfo(folder.path("taken.bmp")).isDir());
        QCOMPARE(entriesOf(folder.root()), QStringList{"taken.bmp"});
    }

    void folderWithoutWritePermission() {
        TempFolder folder;
        const QString sub = folder.path("locked");
        QVERIFY(QDir(folder.root()).mkdir("locked"));
        const QString path = sub + "/old.bmp";
        const QByteArray old = encoded(patternPicture(3, 3), "bmp");
        writeBytes(path, old);
        QVERIFY(QFile::setPermissions(
            path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
        QVERIFY(QFile::setPermissions(
            sub, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        expectRefusedForOthers(folder, [&path] {
            const Status saved = SavePicture(patternPicture(8, 8), path);
            return !saved.ok() && saved.error.contains("権限") ? 0 : 1;
        });
        QCOMPARE(fileBytes(path), old);
        QCOMPARE(entriesOf(sub), QStringList{"old.bmp"});
    }

    void fullDisk_data() {
        QTest::addColumn<qint64>("shortBy");  // how much less room there is than the file needs
        QTest::newRow("far too little room") << qint64(-1);
        QTest::newRow("a few kilobytes short") << qint64(8 * 1024);
    }
    // A really full disk: a small tmpfs, filled so that the wallpaper cannot be written.
    void fullDisk() {
        QFETCH(qint64, shortBy);
        if (geteuid() != 0)
            QSKIP("mounting a small tmpfs needs root; run as root to check a full disk");
        TempFolder folder;
        const QByteArray mountPoint = QFile::encodeName(folder.path("disk"));
        QVERIFY(QDir(folder.root()).mkdir("disk"));
        if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=4m") != 0)
            QSKIP("this machine does not allow mounting a tmpfs");
        const auto unmount = qScopeGuard([&mountPoint] { ::umount(mountPoint.constData()); });

        const QString disk = QFile::decodeName(mountPoint);
        const QString path = disk + "/wall.bmp";
        const QByteArray old = encoded(patternPicture(20, 20), "bmp");
        writeBytes(path, old);

        const QImage wallpaper = patternPicture(1024, 768);
        const qint64 needed = 54 + qint64(1024) * 3 * 768;
        const qint64 room = shortBy < 0 ? 64 * 1024 : needed - shortBy;
        const qint64 filler = freeBytes(disk) - room;
        QVERIFY(filler > 0);
        writeBytes(disk + "/filler", QByteArray(filler, 'f'));
        QVERIFY(freeBytes(disk) < needed);

        const Status saved = SavePicture(wallpaper, path);
        QVERIFY2(!saved.ok(), "a write to a full disk was reported as success");
        QVERIFY2(saved.error.contains("空き"), qPrintable(saved.error));
        QCOMPARE(fileBytes(path), old);
        QCOMPARE(entriesOf(disk), (QStringList{"filler", "wall.bmp"}));
    }
};

QTEST_GUILESS_MAIN(TestSurface)
#include "tst_surface.moc"
