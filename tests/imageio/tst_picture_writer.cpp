// The writer: the exact name, the formats, refusals that say why and lose nothing.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <atomic>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "core/picture_resolution.h"
#include "imageio/file_path.h"
#include "imageio/picture_reasons.h"
#include "imageio/picture_writer.h"
#include "imageio/temporary_files.h"
#include "imageio_fixtures.h"
#include "test_support.h"

using namespace ordelux;

namespace {

// Whether files in the folder keep holes: a file made long without writing takes no blocks.
bool makesHoles(const QString& folder) {
    // The probe is made 1 MiB long without a byte written, then flushed so that the file system
    // settles its blocks before they are counted. O_EXCL makes a name already there count as no
    // holes, which only leads the caller to skip.
    const QByteArray path = QFile::encodeName(folder + "/hole-probe");
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    struct stat probe {};
    const bool holes = ::ftruncate(fd, 1 << 20) == 0 && ::fsync(fd) == 0 &&
                       ::fstat(fd, &probe) == 0 && probe.st_blocks == 0;
    ::close(fd);
    ::unlink(path.constData());
    // The probe is gone by now, so the caller can still treat the folder as empty.
    return holes;
}

}  // namespace

// Drives SavePicture and the helpers around it against real files: each slot works in a folder of
// its own, calls the writer, then reads back the bytes, the entry's kind or permissions, and often
// the whole list of entries. That list is what catches a temporary file left behind. Slots ending
// in _data fill the table which the slot of the same name runs through, one row at a time. Cases
// that need mounts, device nodes or files of other users skip themselves when not run as root,
// while plain permission cases run as another user if the runner is root.
class TestPictureWriter : public QObject {
    Q_OBJECT
  private slots:
    // No format is given either, so this also covers a name without an extension falling back to
    // BMP.
    void savesA24BitBmpUnderTheExactName() {
        TempFolder folder;
        const QImage picture = patternPicture(31, 7);
        const QString path = folder.path("wallpaper");  // no .bmp: written as named
        const Status saved = SavePicture(picture, path);
        QVERIFY2(saved.ok(), qPrintable(describe(saved.error)));
        const QByteArray bytes = fileBytes(path);
        QVERIFY(bytes.startsWith("BM"));
        // The low byte of the bits per pixel: 14 bytes of file header, then 14 bytes into the info
        // header, make offset 28.
        QCOMPARE(int(quint8(bytes[28])), 24);
        QImage back;
        QVERIFY(back.loadFromData(bytes, "bmp"));
        QCOMPARE_PICTURES(back, picture);
        // The one entry shows both that no extension was added and that no temporary file stayed.
        QCOMPARE(entriesOf(folder.root()), QStringList{"wallpaper"});
    }

    // The file is the one Qt's own BMP writer makes, whatever the row padding and however a row
    // splits into the four pixels packed at once and the rest, and a picture taller than one
    // written piece comes out whole. On black, the pattern only in `patch`: blocks of zeros are
    // left out of the file, and it still reads the same, wherever the black begins and ends (the
    // rows are written from the bottom up).
    void bmpIsWhatQtWrites_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("onBlack");
        QTest::addColumn<QRect>("patch");
        // Rows of 24-bit pixels are padded to a multiple of 4 bytes, and these widths meet each
        // case: 1 pixel is 3 bytes and 1 of padding, 2 are 6 and 2, 3 are 9 and 3, 4 are 12 and
        // none. Widths 1 to 3 have no full group of four pixels, 4 and 8 have nothing but full
        // groups, and 17 is four groups and one pixel over.
        for (const int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17})
            QTest::newRow(qPrintable(QStringLiteral("%1 wide").arg(width)))
                << QSize(width, 3) << false << QRect();
        // 1001 pixels are 3003 bytes and 1 of padding, so the rows come to 3004 * 1300 = 3905200
        // bytes.
        QTest::newRow("many pieces") << QSize(1001, 1300) << false << QRect();
        // The patch is centred: 952 + 16 + 952 = 1920 and 532 + 16 + 532 = 1080, so there are long
        // runs of zeros both before and after it.
        QTest::newRow("black, a patch in the middle")
            << QSize(1920, 1080) << true << QRect(952, 532, 16, 16);
        // The top rows come last in the file, so here the zeros come first and the data ends the
        // file.
        QTest::newRow("black, a patch at the top")
            << QSize(1001, 700) << true << QRect(0, 0, 1001, 3);
        // Row 699 is the last of 700 and so the first one written. After it the file is zeros to
        // its end, and its length must still come out right though nothing but zeros is left to
        // write.
        QTest::newRow("black, a patch at the bottom")
            << QSize(1001, 700) << true << QRect(5, 699, 7, 1);
        // An empty QRect has its bottom at -1, so the loops that copy the patch never run and the
        // picture stays black.
        QTest::newRow("black all over") << QSize(1001, 700) << true << QRect();
        // At 100 rows or more the patch is striped: with y % 7 < 2, two rows of the pattern are
        // followed by five black ones, all the way down, so zeros and data alternate many times.
        QTest::newRow("black, stripes across pieces")
            << QSize(333, 2000) << true << QRect(0, 0, 333, 2000);
    }
    void bmpIsWhatQtWrites() {
        QFETCH(QSize, size);
        QFETCH(bool, onBlack);
        QFETCH(QRect, patch);
        TempFolder folder;
        QImage picture = patternPicture(size.width(), size.height());
        if (onBlack) {
            QImage black(size, QImage::Format_RGB32);
            black.fill(Qt::black);
            for (int y = patch.top(); y <= patch.bottom(); ++y)
                for (int x = patch.left(); x <= patch.right(); ++x)
                    // Stripes: rows of black between rows of the pattern.
                    if (patch.height() < 100 || y % 7 < 2)
                        black.setPixel(x, y, picture.pixel(x, y));
            picture = black;
        }
        // The resolution is part of the BMP header. The expected file is encoded from this same
        // picture, so it must carry the value that saved files have or the bytes would differ
        // there.
        picture.setDotsPerMeterX(kDotsPerMeter);
        picture.setDotsPerMeterY(kDotsPerMeter);
        QVERIFY(SavePicture(picture, folder.path("w.bmp")).ok());
        QCOMPARE(fileBytes(folder.path("w.bmp")), encoded(picture, "bmp"));
    }

    // A picture on a plain frame, written row by row, is the file of the frame made whole (here
    // by Qt's writer), byte for byte: wherever the picture lies, whatever the padding and the
    // split of a row into pixels packed four at once and the rest, on black or a colour.
    void bmpOnColourIsTheFrameMadeWhole_data() {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QRgb>("colour");
        const QRgb black = qRgb(0, 0, 0);
        // The margins are equal on both sides, 952 columns and 532 rows, so the picture touches no
        // edge of the frame.
        QTest::newRow("16 x 16 centred on 1920 x 1080")
            << QSize(1920, 1080) << QSize(16, 16) << QPoint(952, 532) << black;
        QTest::newRow("top-left corner") << QSize(101, 70) << QSize(9, 5) << QPoint(0, 0) << black;
        // 92 + 9 = 101 and 65 + 5 = 70: the picture ends exactly at the last column and the last
        // row, the furthest it may reach without being refused.
        QTest::newRow("bottom-right corner")
            << QSize(101, 70) << QSize(9, 5) << QPoint(92, 65) << black;
        // The picture starts at column 1, byte 3 of a row, so it does not line up with groups of
        // four pixels. To its right 12 - width columns of the colour remain: 11 for a width of 1,
        // 2 for a width of 10. The three parts of the colour differ, so channels written in the
        // wrong order would show.
        for (const int width : {1, 2, 5, 6, 7, 10})
            QTest::newRow(qPrintable(QStringLiteral("%1 wide in 13").arg(width)))
                << QSize(13, 4) << QSize(width, 2) << QPoint(1, 1) << qRgb(0x12, 0x34, 0x56);
        // With no margin at all, none of the colour may appear in the file.
        QTest::newRow("covering the frame")
            << QSize(33, 7) << QSize(33, 7) << QPoint(0, 0) << qRgb(200, 0, 0);
        // A default QSize is not valid, which the test takes as no picture: the frame is then
        // filled with the colour only.
        QTest::newRow("the colour alone") << QSize(31, 9) << QSize() << QPoint() << qRgb(1, 2, 3);
        // The picture spans rows 150 to 1149 of 1300, so there are rows of plain colour above and
        // below it as well as rows that mix both.
        QTest::newRow("taller than a written piece")
            << QSize(1001, 1300) << QSize(400, 1000) << QPoint(300, 150) << qRgb(9, 200, 90);
    }
    void bmpOnColourIsTheFrameMadeWhole() {
        QFETCH(QSize, frame);
        QFETCH(QSize, picture);
        QFETCH(QPoint, at);
        QFETCH(QRgb, colour);
        TempFolder folder;
        PictureOnColour framed;
        framed.frame = frame;
        framed.colour = colour;
        // Without a valid size the picture stays a null QImage, which the writer must accept as a
        // frame of nothing but colour.
        if (picture.isValid()) framed.picture = patternPicture(picture.width(), picture.height());
        framed.at = at;
        // The reference is built by the slow way, a full image of the frame with the picture
        // placed in it, and later encoded by Qt. The writer gets only the parts, so equal bytes
        // show that both ways agree.
        QImage whole = picture.isValid() ? placedOn(framed.picture, frame.width(), frame.height(),
                                                    at.x(), at.y(), colour)
                                         : solidPicture(frame.width(), frame.height(), colour);
        whole.setDotsPerMeterX(kDotsPerMeter);
        whole.setDotsPerMeterY(kDotsPerMeter);
        QVERIFY(writesOnColour("bmp"));
        const Status saved = SavePicture(framed, folder.path("w.bmp"));
        QVERIFY2(saved.ok(), qPrintable(describe(saved.error)));
        QCOMPARE(fileBytes(folder.path("w.bmp")), encoded(whole, "bmp"));
    }

    // A picture reaching out of its frame, or a format that needs the frame made, is refused
    // before anything is written; the file there stays.
    void onColourRefusedWithoutWriting_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("rgb32");
        // The picture is 4 wide in a frame of 10, so at column 8 it would end at 12, two columns
        // out.
        QTest::newRow("out on the right") << QByteArray("bmp") << QPoint(8, 0) << true;
        QTest::newRow("out above") << QByteArray("bmp") << QPoint(0, -1) << true;
        // This picture lies inside the frame, so only its pixel format can be the cause of the
        // refusal. The PNG row does the same for the file format.
        QTest::newRow("not RGB32") << QByteArray("bmp") << QPoint(0, 0) << false;
        QTest::newRow("PNG") << QByteArray("png") << QPoint(0, 0) << true;
    }
    void onColourRefusedWithoutWriting() {
        QFETCH(QByteArray, format);
        QFETCH(QPoint, at);
        QFETCH(bool, rgb32);
        TempFolder folder;
        // A valid file of known bytes at the target: if the writer opened or replaced it before
        // checking its input, the comparison at the end would fail.
        const QByteArray old = encoded(patternPicture(3, 3), "bmp");
        writeBytes(folder.path("w.bmp"), old);
        PictureOnColour framed;
        framed.frame = QSize(10, 10);
        framed.picture = patternPicture(4, 4);
        if (!rgb32) framed.picture = framed.picture.convertToFormat(QImage::Format_ARGB32);
        framed.at = at;
        // writesOnColour answers for the format alone. It is true for the BMP rows that are
        // refused too, so a caller must still check the Status of the save.
        QCOMPARE(writesOnColour(format), format == "bmp");
        const Status saved = SavePicture(framed, folder.path("w.bmp"), format.constData());
        QVERIFY(!saved.ok());
        QVERIFY2(saved.error.is(SaveError::Encoder), qPrintable(describe(saved.error)));
        QCOMPARE(fileBytes(folder.path("w.bmp")), old);
        QCOMPARE(entriesOf(folder.root()), QStringList{"w.bmp"});
    }

    // A wallpaper that is mostly black takes little of the disk: its blocks of zeros are holes.
    void blackIsLeftAsHoles() {
        TempFolder folder;
        // Where files cannot have holes the count of blocks below would say nothing about the
        // writer.
        if (!makesHoles(folder.root())) QSKIP("this file system does not keep holes");
        const QImage picture = placedOnBlack(patternPicture(16, 16), 1920, 1080, 952, 532);
        QVERIFY(SavePicture(picture, folder.path("w.bmp")).ok());
        struct stat written {};
        QCOMPARE(::stat(QFile::encodeName(folder.path("w.bmp")).constData(), &written), 0);
        // 54 bytes of headers, 14 and 40, then 1080 rows of 5760 bytes, which need no padding as
        // 5760 divides by 4: 6220854 bytes. The size counts holes as well, so leaving blocks out
        // must not shorten the file.
        QCOMPARE(qint64(written.st_size), qint64(54) + 1920 * 3 * 1080);
        // st_blocks counts units of 512 bytes whatever the block size of the file system. The 16
        // rows with the patch span at most 16 * 5760 = 92160 bytes of the file, so 256 KiB leaves
        // room for large blocks and for the header.
        QVERIFY2(qint64(written.st_blocks) * 512 <= 256 * 1024,  // of 6 MB
                 qPrintable(
                     QStringLiteral("%1 bytes on the disk").arg(qint64(written.st_blocks) * 512)));
    }

    void bmpLimits_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("fits");
        QTest::newRow("largest preset") << 1280 << 1024 << true;
        // 16384 * 3 = 49152 bytes a row, times 16384 rows, is 805306368 bytes, well inside the
        // limit.
        QTest::newRow("16384 square") << 16384 << 16384 << true;
        // 90000 bytes a row times 30000 rows is 2700000000, above the 2147483648 bytes of 2 GiB.
        // It also overflows a 32-bit signed int, so the size has to be worked out in a wider type.
        QTest::newRow("beyond 2 GiB") << 30000 << 30000 << false;
        // One side of zero is enough for a picture not to fit.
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
        // A null picture has to be turned away before a temporary file is made, or at least
        // without leaving one.
        QVERIFY(entriesOf(folder.root()).isEmpty());
    }

    void directoryAtTheNameSurvives() {
        TempFolder folder;
        // The directory is empty, so nothing inside it protects it from being removed; the writer
        // itself must refuse it.
        QVERIFY(QDir(folder.root()).mkdir("taken.bmp"));
        const Status saved = SavePicture(patternPicture(4, 4), folder.path("taken.bmp"));
        QVERIFY(!saved.ok());
        QVERIFY2(saved.error.is(SaveError::IsDirectory), qPrintable(describe(saved.error)));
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
        // The file is left writable for others, so the missing permission on the folder is the
        // only obstacle. A writer that wrote into the old file in place would succeed here and
        // destroy it on a failure.
        QVERIFY(QFile::setPermissions(
            path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
        // Reading and entering stay allowed, so the path can still be looked up and only making a
        // new entry is denied.
        QVERIFY(QFile::setPermissions(
            sub, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        // The attempt gives 0 when the save was refused for the expected reason and 1 otherwise.
        expectRefusedForOthers(folder, [&path] {
            const Status saved = SavePicture(patternPicture(8, 8), path);
            return saved.error.is(SaveError::FolderNotWritable) ? 0 : 1;
        });
        QCOMPARE(fileBytes(path), old);
        QCOMPARE(entriesOf(sub), QStringList{"old.bmp"});
    }

    // Every refused save names its real cause and leaves what was there as it was, with no new
    // file beside it.
    void saveFailureSaysWhy_data() {
        // The setup string picks a branch of the test by exact match, so a new row needs a branch
        // spelled the same way.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<SaveError>("reason");
        const SaveError notOrdinary = SaveError::NotOrdinary;
        QTest::newRow("missing folder") << "missing folder" << SaveError::NoFolder;
        QTest::newRow("a file in the middle of the path") << "file in path" << SaveError::NotAFolder;
        QTest::newRow("no write permission on the file")
            << "read-only file" << SaveError::FileNotWritable;
        QTest::newRow("no write permission on the folder")
            << "read-only folder" << SaveError::FolderNotWritable;
        QTest::newRow("a directory at the name") << "directory" << SaveError::IsDirectory;
        QTest::newRow("a file system without files") << "proc" << SaveError::NoFilesHere;
        QTest::newRow("a read-only file system") << "read-only mount" << SaveError::ReadOnly;
        QTest::newRow("a device at the name") << "device" << notOrdinary;
        QTest::newRow("a pipe at the name") << "pipe" << notOrdinary;
        QTest::newRow("a socket at the name") << "socket" << notOrdinary;
        QTest::newRow("a link to a pipe") << "link to pipe" << notOrdinary;
        QTest::newRow("links in a loop") << "link loop" << SaveError::LinkLoop;
    }
    void saveFailureSaysWhy() {
        QFETCH(QString, setup);
        QFETCH(SaveError, reason);
        // Root is not held back by permission bits, so rows that depend on them have to run the
        // save as another user.
        const bool root = geteuid() == 0;
        TempFolder folder;
        const QString sub = folder.path("sub");
        QVERIFY(QDir(folder.root()).mkdir("sub"));
        QString path = sub + "/wall.bmp";
        const QByteArray old = encoded(patternPicture(3, 3), "bmp");
        // The path is captured by reference, so a branch that changes it later still gets the
        // right file checked. Branches whose target is not an ordinary file at that path put a
        // check of their own here.
        std::function<bool()> unchanged = [&] { return fileBytes(path) == old; };
        bool asOthers = false;
        // Declared after the folder and so destroyed before it: the mount is gone when the folder
        // is cleaned up, also when a failed check returns early. It lives out here, not in the
        // branch, because the save and the checks after it need the mount in place.
        std::optional<QScopeGuard<std::function<void()>>> unmount;

        // Uses lstat, so a link is seen as a link and not as what it points to. The path and the
        // kind are captured by value because the returned check outlives this call.
        const auto sameKind = [](const QString& at, mode_t kind) {
            return [at, kind] {
                struct stat entry {};
                return ::lstat(QFile::encodeName(at).constData(), &entry) == 0 &&
                       (entry.st_mode & S_IFMT) == kind;
            };
        };
        if (setup == "missing folder") {
            path = sub + "/none/wall.bmp";
            // A save must not create the missing folder in order to succeed.
            unchanged = [&] { return !QFileInfo::exists(sub + "/none"); };
        } else if (setup == "file in path") {
            writeBytes(sub + "/plain", old);
            path = sub + "/plain/wall.bmp";
            unchanged = [&] { return fileBytes(sub + "/plain") == old; };
        } else if (setup == "read-only file") {
            writeBytes(path, old);
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadOther));
            // As an ordinary user the bits apply to the runner itself and the save is tried
            // directly.
            asOthers = root;
        } else if (setup == "read-only folder") {
            writeBytes(path, old);
            QVERIFY(QFile::setPermissions(
                path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
            QVERIFY(QFile::setPermissions(
                sub, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
            asOthers = root;
        } else if (setup == "directory") {
            QVERIFY(QDir(sub).mkdir("wall.bmp"));
            unchanged = [&] { return QFileInfo(path).isDir(); };
        } else if (setup == "proc") {
            if (!QFileInfo(QStringLiteral("/proc/self")).exists()) QSKIP("no /proc here");
            // The target lies outside the test's folder, in a place where the kernel lets nobody
            // create files, root included. The list of entries of sub is then empty both before
            // and after.
            path = QStringLiteral("/proc/ordelux-wall.bmp");
            unchanged = [&] { return !QFileInfo::exists(path); };
        } else if (setup == "read-only mount") {
            if (!root) QSKIP("mounting a tmpfs needs root");
            const QByteArray at = QFile::encodeName(sub);
            if (::mount("tmpfs", at.constData(), "tmpfs", MS_RDONLY, "size=1m") != 0)
                QSKIP("this machine does not allow mounting a tmpfs");
            // The mount point is copied into the guard, as the local name ends with this branch
            // while the guard runs at the end of the test.
            unmount.emplace(std::function<void()>([at] { ::umount(at.constData()); }));
            // While the mount is there, sub shows the empty tmpfs and not the folder beneath it.
            unchanged = [&] { return entriesOf(sub).isEmpty(); };
        } else if (setup == "device") {
            if (!root) QSKIP("making a device node needs root");
            // A node of the null device inside the test's own folder.
            QVERIFY(::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) ==
                    0);
            unchanged = sameKind(path, S_IFCHR);
        } else if (setup == "pipe") {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0666) == 0);
            // Only the kind of the entry is checked: opening a pipe to read its bytes would wait
            // for a writer that never comes.
            unchanged = sameKind(path, S_IFIFO);
        } else if (setup == "socket") {
            const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(listening >= 0);
            // Zeroed first, so the copied name ends in a zero byte. The length check below refuses
            // a name that would fill the array and leave no room for that byte.
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            if (name.size() >= qsizetype(sizeof address.sun_path)) QSKIP("temporary path too long");
            std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
            // Binding creates the entry in the file system, and it stays after the descriptor is
            // closed, so the save meets a socket that nobody listens on.
            QVERIFY(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
            ::close(listening);
            unchanged = sameKind(path, S_IFSOCK);
        } else if (setup == "link to pipe") {
            QVERIFY(::mkfifo(QFile::encodeName(sub + "/pipe").constData(), 0666) == 0);
            QVERIFY(QFile::link(sub + "/pipe", path));
            // Both ends count: the link must not have been replaced by a file, nor the pipe it
            // leads to. The two checks are built now and moved into the closure as values.
            unchanged = [&, pipe = sameKind(sub + "/pipe", S_IFIFO),
                         link = sameKind(path, S_IFLNK)] { return pipe() && link(); };
        } else if (setup == "link loop") {
            // Each of the two names points to the other, so following them never reaches a file.
            // The first link dangles until the second is made.
            QVERIFY(QFile::link(sub + "/other.bmp", path));
            QVERIFY(QFile::link(path, sub + "/other.bmp"));
            unchanged = sameKind(path, S_IFLNK);
        }
        // Taken after the setup, so whatever a branch placed in the folder is part of what must
        // stay.
        const QStringList before = entriesOf(sub);

        // Prints the reason it got before failing, since a plain 1 would not tell which error came
        // instead of the expected one.
        const auto attempt = [&path, &reason] {
            const Status saved = SavePicture(patternPicture(16, 8), path);
            if (saved.error.is(reason)) return 0;
            std::fprintf(stderr, "reason: %s\n", qPrintable(describe(saved.error)));
            return 1;
        };
        if (asOthers)
            expectRefusedForOthers(folder, attempt);
        else
            QCOMPARE(attempt(), 0);
        QVERIFY(unchanged());
        QCOMPARE(entriesOf(sub), before);
    }

    // A link to a wallpaper stays a link; the file it names gets the new picture, and keeps its
    // permissions.
    void saveThroughALink() {
        TempFolder folder;
        const QString file = folder.path("real.bmp");
        writeBytes(file, encoded(patternPicture(3, 3), "bmp"));
        // These bits are 0640. A file newly made with the common umask of 022 would have 0644, so
        // a replacement that lost the old permissions would show.
        QVERIFY(
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(QFile::link(file, folder.path("link.bmp")));
        const QImage picture = patternPicture(12, 5);
        const Status saved = SavePicture(picture, folder.path("link.bmp"));
        QVERIFY2(saved.ok(), qPrintable(describe(saved.error)));
        // The save must resolve the link first: putting the new file at the link's own name would
        // turn it into an ordinary file and leave real.bmp as it was.
        QVERIFY(QFileInfo(folder.path("link.bmp")).isSymLink());
        QImage back;
        QVERIFY(back.load(file, "bmp"));
        QCOMPARE_PICTURES(back, picture);
        struct stat entry {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &entry), 0);
        QCOMPARE(entry.st_mode & 0777, mode_t(0640));
        QCOMPARE(entriesOf(folder.root()), (QStringList{"link.bmp", "real.bmp"}));
    }

    // The kernel's rule for links in shared folders, whatever fs.protected_symlinks says here:
    // in a sticky folder anyone may write to, only the runner's links and the folder owner's
    // are followed; elsewhere every link is, as the window's save always followed them.
    void linksInSharedFolders_data() {
        QTest::addColumn<bool>("sticky");
        QTest::addColumn<int>("linkOwner");    // -1: the runner
        QTest::addColumn<int>("folderOwner");  // -1: the runner
        QTest::addColumn<bool>("onTheWay");    // a link to a folder on the path, not at the name
        QTest::addColumn<bool>("followed");
        QTest::newRow("the runner's own link in a shared folder")
            << true << -1 << -1 << false << true;
        // The runner is root here, so the kernel's permissions would not stop the write; the
        // refusal has to come from comparing the owners.
        QTest::newRow("another user's link in a shared folder")
            << true << 65534 << -1 << false << false;
        // The same foreign owner as in the row above, but now the folder is theirs too, and that
        // alone makes the link acceptable.
        QTest::newRow("the folder owner's link in a shared folder")
            << true << 65534 << 65534 << false << true;
        // Writable by anyone but without the sticky bit, so the owner of the link plays no part.
        QTest::newRow("another user's link in a folder that is not sticky")
            << false << 65534 << -1 << false << true;
        // Checking only the last part of the path would miss this one, as the name at the end is
        // an ordinary file.
        QTest::newRow("another user's link to a folder on the way")
            << true << 65534 << -1 << true << false;
    }
    void linksInSharedFolders() {
        QFETCH(bool, sticky);
        QFETCH(int, linkOwner);
        QFETCH(int, folderOwner);
        QFETCH(bool, onTheWay);
        QFETCH(bool, followed);
        // The row in which both owners are the runner needs no privilege and still runs for an
        // ordinary user.
        if ((linkOwner >= 0 || folderOwner >= 0) && geteuid() != 0)
            QSKIP("a link of another user takes root to make");
        TempFolder folder;
        const QString shared = folder.path("shared");
        QVERIFY(QDir(folder.root()).mkdir("shared"));
        const QByteArray sharedName = QFile::encodeName(shared);
        // Set by chmod because the mode given when a folder is made is cut down by the umask.
        QCOMPARE(::chmod(sharedName.constData(), sticky ? 01777 : 0777), 0);
        if (folderOwner >= 0)
            QCOMPARE(::chown(sharedName.constData(), uid_t(folderOwner), gid_t(-1)), 0);
        // The victim: a file of the runner's elsewhere, or a folder holding one.
        QVERIFY(QDir(folder.root()).mkdir("mine"));
        const QString victim = folder.path("mine/wall.bmp");
        const QByteArray old = encoded(patternPicture(3, 3), "bmp");
        writeBytes(victim, old);
        // The link is either the target itself, p.bmp leading to the victim, or a folder on the
        // path, into leading to mine. In the second case the save goes to into/wall.bmp and
        // reaches the same victim.
        const QString link = shared + (onTheWay ? "/into" : "/p.bmp");
        QVERIFY(QFile::link(onTheWay ? folder.path("mine") : victim, link));
        // lchown changes the owner of the link itself; chown would follow it and give the victim
        // away. A group of -1 leaves the group as it is.
        if (linkOwner >= 0)
            QCOMPARE(::lchown(QFile::encodeName(link).constData(), uid_t(linkOwner), gid_t(-1)), 0);

        const QImage picture = patternPicture(9, 4);
        const Status saved = SavePicture(picture, onTheWay ? link + "/wall.bmp" : link);
        if (followed) {
            QVERIFY2(saved.ok(), qPrintable(describe(saved.error)));
            QImage back;
            QVERIFY(back.load(victim, "bmp"));
            QCOMPARE_PICTURES(back, picture);
        } else {
            QVERIFY(!saved.ok());
            // The error must point at the link to blame: for a link on the way that is
            // shared/into, not the full path that was asked for.
            QVERIFY2(saved.error.is(SaveError::ForeignLink) && saved.error.detail == link,
                     qPrintable(describe(saved.error)));
            QCOMPARE(fileBytes(victim), old);
        }
        // Holds for both outcomes: a link that was followed is not replaced, and one that was
        // refused is not removed.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(entriesOf(folder.path("mine")), QStringList{"wall.bmp"});
    }

    // A link to nothing is never followed into a new file, whether the old file is to be kept
    // or replaced; the link stays.
    void aDanglingLinkIsNotFollowed_data() {
        // The choice travels through the table as an int and is turned back into the enum at the
        // call.
        QTest::addColumn<int>("atTheName");
        QTest::newRow("replacing") << int(AtTheName::Replace);
        QTest::newRow("keeping") << int(AtTheName::Keep);
    }
    void aDanglingLinkIsNotFollowed() {
        QFETCH(int, atTheName);
        TempFolder folder;
        QVERIFY(QFile::link(folder.path("elsewhere.bmp"), folder.path("link.bmp")));
        // The -1 asks for no particular quality; it is only there to reach the argument after it.
        const Status saved = SavePicture(patternPicture(4, 4), folder.path("link.bmp"), "bmp", -1,
                                         AtTheName(atTheName));
        QVERIFY(!saved.ok());
        QVERIFY2(saved.error.is(SaveError::DanglingLink),
                 qPrintable(describe(saved.error)));
        // A dangling link is listed only among the system's entries.
        QCOMPARE(
            QDir(folder.root())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"link.bmp"});
        QVERIFY(QFileInfo(folder.path("link.bmp")).isSymLink());
    }

    // Kept: a free name is written, a taken one (a file, or a link to one) is left and said so.
    void aKeptNameIsNeverReplaced() {
        TempFolder folder;
        const QImage picture = patternPicture(5, 5);
        // Starts out true, so finding it false after the first save shows that the writer set it
        // and did not merely leave it alone.
        bool taken = true;
        QVERIFY(
            SavePicture(picture, folder.path("new.bmp"), "bmp", -1, AtTheName::Keep, &taken).ok());
        QVERIFY(!taken);
        writeBytes(folder.path("old.bmp"), "old");
        QVERIFY(QFile::link(folder.path("old.bmp"), folder.path("link.bmp")));
        // Both names lead to the same old file, one directly and one through the link, and both
        // have to be reported as taken.
        for (const char* name : {"old.bmp", "link.bmp"}) {
            const Status saved =
                SavePicture(picture, folder.path(name), "bmp", -1, AtTheName::Keep, &taken);
            QVERIFY(saved.error.is(SaveError::NameTaken));
            QVERIFY(taken);
        }
        // The content is not a picture at all, so any write through either name would change it.
        QCOMPARE(fileBytes(folder.path("old.bmp")), QByteArray("old"));
        QCOMPARE(entriesOf(folder.root()), (QStringList{"link.bmp", "new.bmp", "old.bmp"}));
    }

    // Of many writers of one kept name at the same moment, exactly one wins, and its file is
    // whole.
    void racingWritersOneWins() {
        // Which thread gets there first is up to the scheduler, so the race is run several times,
        // each in a fresh folder.
        for (int round = 0; round < 20; ++round) {
            TempFolder folder;
            const QString path = folder.path("wall.bmp");
            // The second counter takes in any failed save, whatever the cause, so the two always
            // add up to the four writers.
            std::atomic<int> wins{0}, taken{0};
            std::vector<std::thread> writers;
            for (int i = 0; i < 4; ++i)
                writers.emplace_back([&, i] {
                    bool nameTaken = false;
                    // The widths run from 200 to 203, so the writers compete with different
                    // pictures. The height is the same for all, which is why only the height can
                    // be checked without knowing the winner.
                    const Status saved = SavePicture(solidPicture(200 + i, 100, Qt::red), path,
                                                     "bmp", -1, AtTheName::Keep, &nameTaken);
                    (saved.ok() ? wins : taken) += 1;
                    // A failure for another reason would still be counted as taken, so it is
                    // printed here to explain a surprising result.
                    if (!saved.ok() && !nameTaken)
                        qWarning("%s", qPrintable(describe(saved.error)));
                });
            for (std::thread& writer : writers) writer.join();
            QCOMPARE(wins.load(), 1);
            QCOMPARE(taken.load(), 3);
            QImage back;
            QVERIFY(back.load(path, "bmp"));
            QCOMPARE(back.height(), 100);
            // The three that lost must have removed their own temporary files too.
            QCOMPARE(entriesOf(folder.root()), QStringList{"wall.bmp"});
        }
    }

    // Only a file of this user's may be replaced when the save asks for that.
    void replacingOnlyTheRunnersOwnFile() {
        if (geteuid() != 0) QSKIP("a file of another user takes root to make");
        TempFolder folder;
        const QString path = folder.path("wall.bmp");
        writeBytes(path, "theirs");
        // Root could overwrite this file whatever its permissions, so the refusal can only come
        // from the check of its owner.
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        const Status refused =
            SavePicture(patternPicture(4, 4), path, "bmp", -1, AtTheName::ReplaceOwnOnly);
        QVERIFY2(refused.error.is(SaveError::NotOwnFile),
                 qPrintable(describe(refused.error)));
        QCOMPARE(fileBytes(path), QByteArray("theirs"));
        // The same call on the same name succeeds once the file belongs to the runner, which shows
        // that nothing but the owner was in the way.
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 0, 0), 0);
        QVERIFY(SavePicture(patternPicture(4, 4), path, "bmp", -1, AtTheName::ReplaceOwnOnly).ok());
    }

    // What runs killed outright left: this user's unheld temporary files of our name go when a
    // save writes into the folder, however young; anything else of that name stays.
    void leftoversAreSwept() {
        TempFolder folder;
        QVERIFY(QDir(folder.root()).mkdir("elsewhere"));
        // The names differ from notOurs in form: sixteen hexadecimal digits between the prefix and
        // the ending. The folder and the link below have that form too, so they have to be spared
        // for what they are and not for their names.
        const QString young = ".ordelux-00112233445566aa.tmp";
        const QString old = ".ordelux-00112233445566bb.tmp";
        const QString notOurs = ".ordelux-notours.tmp";
        const QString aFolder = ".ordelux-00112233445566cc.tmp";
        const QString aLink = ".ordelux-00112233445566dd.tmp";
        const QString linkTarget = folder.path("elsewhere/.ordelux-00112233445566ee.tmp");
        for (const QString& name : {young, old, notOurs}) writeBytes(folder.path(name), "x");
        // Access and modification time, both set two hours back. One leftover is old and one is
        // new, and both have to go, so the sweep may not wait for a file to age.
        timespec aged[2];
        clock_gettime(CLOCK_REALTIME, &aged[0]);
        aged[0].tv_sec -= 2 * 3600;
        aged[1] = aged[0];
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(folder.path(old)).constData(), aged, 0),
                 0);
        QVERIFY(QDir(folder.root()).mkdir(aFolder));
        // The target has the name of a leftover but lies in another folder, so it could only be
        // lost by following the link.
        writeBytes(linkTarget, "x");
        QVERIFY(QFile::link(linkTarget, folder.path(aLink)));
        QStringList kept{notOurs, aFolder, aLink};
        if (geteuid() == 0) {
            const QString others = ".ordelux-00112233445566ff.tmp";
            writeBytes(folder.path(others), "x");
            QCOMPARE(::chown(QFile::encodeName(folder.path(others)).constData(), 65534, 65534), 0);
            kept << others;
        }
        // No sweep is called here: saving into the folder has to bring it about.
        QVERIFY(SavePicture(patternPicture(4, 4), folder.path("wall.bmp")).ok());
        kept << "wall.bmp"
             << "elsewhere";
        // Sorted because lists compare by position as well as by content.
        kept.sort();
        QCOMPARE(entriesOf(folder.root()), kept);
        QVERIFY(QFileInfo(folder.path(aLink)).isSymLink());
        QCOMPARE(fileBytes(linkTarget), QByteArray("x"));  // a link is not followed
    }

    // A file of another user's in the folder is never taken, by a sweep of theirs or of root's.
    void anotherUsersLeftoverStays() {
        if (geteuid() != 0) QSKIP("a file of another user takes root to make");
        TempFolder folder;
        const QString theirs = folder.path(".ordelux-0123456789abcdef.tmp");
        writeBytes(theirs, "theirs");
        QCOMPARE(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
        // As in a shared temporary folder, anyone may add files but only the owner of a file or of
        // the folder may remove one. The user who sweeps below therefore has write permission and
        // still may not take root's file.
        QCOMPARE(::chmod(QFile::encodeName(folder.root()).constData(), 01777), 0);
        sweepLeftovers(folder.root(), SweepWhen::Now);  // root's sweep
        QCOMPARE(fileBytes(theirs), QByteArray("theirs"));
        QCOMPARE(::chown(QFile::encodeName(theirs).constData(), 0, 0), 0);
        // Root's file, swept by nobody: not theirs to take (nor could they unlink it here).
        QCOMPARE(asNobody([&] {
                     // Gives 0 if the file is still there after the sweep, the value that is
                     // compared outside.
                     sweepLeftovers(folder.root(), SweepWhen::Now);
                     return QFileInfo::exists(theirs) ? 0 : 1;
                 }),
                 0);
        // Root's sweep takes the file now that it is root's own, which shows that the name
        // qualified all along and that only the owner spared it before.
        sweepLeftovers(folder.root(), SweepWhen::Now);
        QVERIFY(!QFileInfo::exists(theirs));
    }

    // A writer's temporary file, held by another process that is still alive, survives every
    // sweep started beside it (a save into the folder included); once that process is killed
    // outright, the next sweep takes it.
    void aLiveWritersFileSurvivesUntilItIsKilled() {
        TempFolder folder;
        // The pipe tells the parent when the temporary file exists and has data in it, so nothing
        // here depends on a delay.
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t writer = ::fork();
        if (writer == 0) {
            ::close(ready[0]);
            const int into = ::open(QFile::encodeName(folder.root()).constData(),
                                    O_PATH | O_DIRECTORY | O_CLOEXEC);
            const NewTemporary made = createTemporary(into);
            // 14 is the length of the text. On failure the child leaves by _exit, which skips the
            // cleanup that belongs to the test process it was copied from.
            if (made.fd < 0 || ::write(made.fd, "half a picture", 14) != 14) ::_exit(1);
            if (::write(ready[1], "r", 1) != 1) ::_exit(1);
            for (;;) ::pause();  // mid-write, until killed
        }
        ::close(ready[1]);
        const auto stop = qScopeGuard([&] {
            ::kill(writer, SIGKILL);
            ::waitpid(writer, nullptr, 0);
        });
        char byte = 0;
        // Waits for the child's byte. The parent has closed its own writing end, so if the child
        // ends without a word the read returns 0 and the check fails instead of hanging.
        QCOMPARE(::read(ready[0], &byte, 1), ssize_t(1));
        ::close(ready[0]);
        const QStringList held = entriesOf(folder.root());
        QCOMPARE(held.size(), 1);
        QVERIFY(isTemporaryName(qPrintable(held.first())));

        // Tried both ways while the writer lives: a sweep called directly, and one that comes with
        // a save.
        sweepLeftovers(folder.root(), SweepWhen::Now);
        QVERIFY(SavePicture(patternPicture(4, 4), folder.path("wall.bmp")).ok());
        QCOMPARE(entriesOf(folder.root()), (QStringList{held.first(), "wall.bmp"}));

        QCOMPARE(::kill(writer, SIGKILL), 0);
        QCOMPARE(::waitpid(writer, nullptr, 0), writer);
        // Being killed removes nothing by itself. The file is still listed here, so it is the
        // sweep below that takes it.
        QCOMPARE(entriesOf(folder.root()), (QStringList{held.first(), "wall.bmp"}));
        sweepLeftovers(folder.root(), SweepWhen::Now);
        QCOMPARE(entriesOf(folder.root()), QStringList{"wall.bmp"});
    }

    // A save killed outright (SIGKILL) in the middle of its file leaves that file; the next run
    // of the command line in the folder takes it, even one that writes nothing (--skip-existing).
    void aKilledSavesLeftoverGoesWithTheNextRun() {
        TempFolder folder;
        QVERIFY(QDir(folder.root()).mkdir("out"));
        const QString out = folder.path("out");
        // 3000 * 3 bytes a row times 2000 rows is 18000000 bytes.
        const QImage large = patternPicture(3000, 2000);  // a BMP of 18 MB: time to catch it
        const auto leftovers = [&] {
            QStringList found;
            for (const QString& name : entriesOf(out))
                if (isTemporaryName(qPrintable(name))) found << name;
            return found;
        };
        QStringList left;
        // Seeing a temporary file does not mean it will be left: the save may finish between the
        // sighting and the kill. So the folder is looked at again once the child is gone, and a
        // miss leads to another attempt.
        for (int attempt = 0; attempt < 20 && left.isEmpty(); ++attempt) {
            const pid_t saver = ::fork();
            if (saver == 0)
                for (;;) SavePicture(large, out + "/wall.bmp");
            QElapsedTimer waited;
            waited.start();
            while (leftovers().isEmpty() && waited.elapsed() < 10000) ::usleep(200);
            ::kill(saver, SIGKILL);
            ::waitpid(saver, nullptr, 0);
            left = leftovers();
        }
        QVERIFY2(!left.isEmpty(), "no save was caught in the middle of its file");
        // Replaces whatever the killed saves had put there with known bytes, so that the last
        // check can tell whether the command line left the file alone.
        writeBytes(out + "/wall.bmp", encoded(patternPicture(3, 3), "bmp"));
        writeBytes(folder.path("picture.bmp"), encoded(patternPicture(8, 8), "bmp"));

        QProcess cli;
        // The output exists already, so with --skip-existing the run has no picture to write and
        // the leftover can only go by a sweep that does not depend on saving.
        cli.start(QStringLiteral(ORDELUX_CLI), {folder.path("picture.bmp"), "--size", "16x16",
                                                "--skip-existing", "-q", "-o", out + "/wall.bmp"});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(entriesOf(out), QStringList{"wall.bmp"});
        QCOMPARE(fileBytes(out + "/wall.bmp"), encoded(patternPicture(3, 3), "bmp"));
    }

    // Sweeps running all the while beside saves into the folder never take a file being written:
    // every save succeeds and leaves only its own file.
    void sweepsBesideSavesTakeNothingOfTheirs() {
        TempFolder folder;
        // Keeps the sweepers going until the last saver is done, so that sweeps run beside the
        // saves throughout.
        std::atomic<bool> saving{true};
        std::vector<std::thread> sweepers;
        for (int i = 0; i < 2; ++i)
            sweepers.emplace_back([&] {
                while (saving) sweepLeftovers(folder.root(), SweepWhen::Now);
            });
        std::atomic<int> failed{0};
        std::vector<std::thread> savers;
        // Each thread saves fifty times to a name of its own, so the savers never compete for a
        // name and a failure points to a sweep. Failures are counted because the checks of the
        // test belong on its main thread.
        for (int i = 0; i < 4; ++i)
            savers.emplace_back([&, i] {
                for (int round = 0; round < 50; ++round)
                    if (!SavePicture(patternPicture(64, 16),
                                     folder.path(QString::number(i) + ".bmp"))
                             .ok())
                        ++failed;
            });
        // The order matters: the savers are joined first, then the flag is cleared, then the
        // sweepers are joined. Joining the sweepers while the flag is still set would wait
        // forever, and a check that returned before the joins would destroy running threads, which
        // ends the program.
        for (std::thread& saver : savers) saver.join();
        saving = false;
        for (std::thread& sweeper : sweepers) sweeper.join();
        QCOMPARE(failed.load(), 0);
        QCOMPARE(entriesOf(folder.root()), (QStringList{"0.bmp", "1.bmp", "2.bmp", "3.bmp"}));
    }

    // The one rule of names: the extension says the format, whatever its case; any other name
    // is written as BMP.
    void savedFormatFollowsTheExtension_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << "/tmp/wall.png" << QByteArray("png");
        QTest::newRow("JPG") << "wall.JPG" << QByteArray("jpeg");
        QTest::newRow("jpeg") << "a.b/wall.jpeg" << QByteArray("jpeg");
        QTest::newRow("webp") << "wall.WebP" << QByteArray("webp");
        QTest::newRow("bmp") << "wall.bmp" << QByteArray("bmp");
        QTest::newRow("another format's") << "wall.gif" << QByteArray("bmp");
        QTest::newRow("none") << "wallpaper" << QByteArray("bmp");
        // Only the last part of the path counts, so the .png of the folder must not be taken for
        // an extension.
        QTest::newRow("a dot in the folder only") << "pictures.png/wallpaper" << QByteArray("bmp");
    }
    void savedFormatFollowsTheExtension() {
        QFETCH(QString, path);
        QTEST(savedFormatOf(path), "format");
        // A format asked for otherwise stands where the name asks for none.
        const QByteArray named = writtenFormatNamed(QFileInfo(path).suffix()).value_or("webp");
        // The second argument replaces BMP as the fallback and nothing else: wall.gif becomes webp
        // here, while wall.bmp stays bmp because its name does ask for a format.
        QCOMPARE(savedFormatOf(path, "webp"), named);
    }

    // The settings both faces write each format with.
    void qualityWritten_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("written");
        // In both number columns -1 means no quality: none was asked for, or none is to be passed
        // on.
        QTest::newRow("JPEG, none asked") << QByteArray("jpeg") << -1 << 90;
        QTest::newRow("JPEG, asked") << QByteArray("jpeg") << 75 << 75;
        QTest::newRow("WebP, none asked") << QByteArray("webp") << -1 << 90;
        QTest::newRow("WebP, asked") << QByteArray("webp") << 1 << 1;
        // A quality given for a format without one is dropped, not refused: 50 turns into -1.
        QTest::newRow("PNG takes none") << QByteArray("png") << 50 << -1;
        QTest::newRow("BMP takes none") << QByteArray("bmp") << -1 << -1;
    }
    void qualityWritten() {
        QFETCH(QByteArray, format);
        QFETCH(int, asked);
        // The lookup gives a null pointer for an unknown name and is used here unchecked, so the
        // rows may only name formats of the table.
        QTEST(qualityToWrite(*writtenFormatCalled(format), asked), "written");
    }
    void losslessQualities() {
        // WebP turns lossless at 100, while for JPEG the -1 says that no quality does.
        QCOMPARE(writtenFormatCalled("webp")->losslessQuality, 100);
        QCOMPARE(writtenFormatCalled("jpeg")->losslessQuality, -1);
    }
    // Without a quality asked for, a file is the one of the table's default quality.
    void theDefaultQualityIsWritten_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("jpeg") << QByteArray("jpeg");
        QTest::newRow("webp") << QByteArray("webp");
    }
    void theDefaultQualityIsWritten() {
        QFETCH(QByteArray, format);
        if (!canWriteFormat(format)) QSKIP("Qt's image format plugin is missing here");
        TempFolder folder;
        const QImage picture = patternPicture(64, 48);
        // The names have no extension, so the format comes from the argument alone.
        QVERIFY(SavePicture(picture, folder.path("default"), format.constData()).ok());
        QVERIFY(SavePicture(picture, folder.path("ninety"), format.constData(), 90).ok());
        QVERIFY(SavePicture(picture, folder.path("other"), format.constData(), 60).ok());
        QCOMPARE(fileBytes(folder.path("default")), fileBytes(folder.path("ninety")));
        // Guards the comparison above: if the quality were ignored, all three files would be the
        // same and that check would pass for nothing.
        QVERIFY(fileBytes(folder.path("default")) != fileBytes(folder.path("other")));
    }

    void theTableOfWrittenFormats() {
        // The order is checked as well as the content, and JPEG appears with both of its
        // extensions.
        QCOMPARE(writtenExtensions(), (QStringList{"bmp", "png", "jpg", "jpeg", "webp"}));
        QCOMPARE(usualExtensionOf("jpeg"), QStringLiteral("jpg"));
        QCOMPARE(usualExtensionOf("webp"), QStringLiteral("webp"));
        // Looks up an extension whatever its case, while writtenFormatCalled takes the name of a
        // format.
        QCOMPARE(writtenFormatNamed("JPEG"), std::optional<QByteArray>("jpeg"));
        QCOMPARE(writtenFormatNamed("tiff"), std::optional<QByteArray>());
        QVERIFY(writtenFormatCalled("jpg") == nullptr);  // an extension is no format's name
        QVERIFY(canWriteFormat("bmp") && canWriteFormat("png"));
        QVERIFY(!canWriteFormat("tiff"));
        QVERIFY(!SavePicture(patternPicture(4, 4), "/nonexistent/x.tiff", "tiff").ok());
    }

    // Every format of the table writes a file of that format, of the picture's size and pixels
    // (JPEG within its loss), with the resolution every saved file has.
    void everyWrittenFormatReadsBack_data() {
        QTest::addColumn<QByteArray>("format");
        // The rows come from the table itself, so a format added there is tested without a change
        // here.
        for (const WrittenFormat& format : writtenFormats())
            QTest::newRow(format.name) << QByteArray(format.name);
    }
    void everyWrittenFormatReadsBack() {
        QFETCH(QByteArray, format);
        if (!canWriteFormat(format)) QSKIP("Qt's image format plugin is missing here");
        TempFolder folder;
        QImage picture(37, 21, QImage::Format_RGB32);  // smooth ramps, which JPEG keeps well
        // The largest values are 36 * 6 = 216, 20 * 12 = 240 and (36 + 20) * 4 = 224, so no
        // channel passes 255 and the ramps have no jumps.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x * 6, y * 12, (x + y) * 4));
        const QString path = folder.path("wall");
        QVERIFY(SavePicture(picture, path, format.constData(), 100).ok());
        QImageReader reader(path);
        // The name has no extension to go by, so the reader has to recognise the format from the
        // content of the file.
        QCOMPARE(reader.format(), format);
        const QImage back = reader.read().convertToFormat(QImage::Format_RGB32);
        if (format == "jpeg")
            QVERIFY(largestDifference(back, picture) <= 8);
        else
            QCOMPARE_PICTURES(back, picture);
        if (format != "webp") {  // WebP holds no resolution; JPEG holds it in dots per inch
            // The difference of one allows for the rounding when the value is converted to another
            // unit and back.
            QVERIFY(std::abs(back.dotsPerMeterX() - kDotsPerMeter) <= 1);
            QVERIFY(std::abs(back.dotsPerMeterY() - kDotsPerMeter) <= 1);
        }
        QCOMPARE(entriesOf(folder.root()), QStringList{"wall"});
    }

    void fullDisk_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<qint64>("shortBy");  // how much less room there is than the file needs
        for (const QByteArray format : {"bmp", "jpeg"}) {
            const QString name = "wall." + usualExtensionOf(format);
            // The -1 is a mark, not an amount: the test then leaves a fixed 32 KiB of room. With
            // 8192 the room is that much less than the file needs, so the write fails only near
            // its end.
            QTest::addRow("%s, far too little room", format.constData())
                << name << format << qint64(-1);
            QTest::addRow("%s, a few kilobytes short", format.constData())
                << name << format << qint64(8 * 1024);
        }
    }
    // A really full disk: a small tmpfs, filled so that the wallpaper cannot be written.
    void fullDisk() {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(qint64, shortBy);
        if (geteuid() != 0)
            QSKIP("mounting a small tmpfs needs root; run as root to check a full disk");
        TempFolder folder;
        const QByteArray mountPoint = QFile::encodeName(folder.path("disk"));
        QVERIFY(QDir(folder.root()).mkdir("disk"));
        if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=4m") != 0)
            QSKIP("this machine does not allow mounting a tmpfs");
        // Made after the folder object, so the disk is unmounted before the folder is removed,
        // also when a check fails on the way.
        const auto unmount = qScopeGuard([&mountPoint] { ::umount(mountPoint.constData()); });

        const QString disk = QFile::decodeName(mountPoint);
        const QString path = disk + "/" + name;
        // Written before the free space is measured, so the filler is worked out with the old file
        // already in place.
        const QByteArray old = encoded(patternPicture(20, 20), "bmp");
        writeBytes(path, old);

        // The noise keeps the JPEG from shrinking to a size that would fit into the 32 KiB left in
        // one of the cases.
        const QImage wallpaper = rampsAndNoise(1024, 768);
        // What the file needs, written where there is room.
        const QString whole = folder.path(name);
        QVERIFY(SavePicture(wallpaper, whole, format.constData()).ok());
        const qint64 needed = QFileInfo(whole).size();
        QVERIFY(needed > 128 * 1024);
        // The BMP needs 54 + 1024 * 3 * 768 = 2359350 bytes, so 8192 short leaves 2351158.
        const qint64 room = shortBy < 0 ? 32 * 1024 : needed - shortBy;
        const qint64 filler = freeBytes(disk) - room;
        QVERIFY(filler > 0);
        writeBytes(disk + "/filler", QByteArray(filler, 'f'));
        // Confirms that the disk really is too small now; otherwise a save that succeeded would be
        // blamed on the writer.
        QVERIFY(freeBytes(disk) < needed);

        const Status saved = SavePicture(wallpaper, path, format.constData());
        QVERIFY2(!saved.ok(), "a write to a full disk was reported as success");
        QVERIFY2(saved.error.is(SaveError::DiskFull), qPrintable(describe(saved.error)));
        // The old wallpaper must survive a write that fails part way, so it may not be cut short
        // or removed to make room.
        QCOMPARE(fileBytes(path), old);
        // The partial file has to be gone as well, or it would go on filling the disk.
        QCOMPARE(entriesOf(disk), (QStringList{"filler", name}));
    }
};

namespace ordelux::test {
// The class is visible in this source file only, so this function is how the test runner gets an
// instance, which the caller then owns.
std::unique_ptr<QObject> makeTestPictureWriter() { return std::make_unique<TestPictureWriter>(); }
}  // namespace ordelux::test

#include "tst_picture_writer.moc"
