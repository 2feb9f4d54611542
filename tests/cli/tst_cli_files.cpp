// ordelux-cli and the file system: other users' links, kept names and racing runs, signals and
// resumed batches, pipes, odd names, folders that cannot be made, the memory a batch may use.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <limits>

#include "cli/batch.h"
#include "cli/cli_parser.h"
#include "cli/plan_error.h"
#include "cli/wallpaper_plan.h"
#include "imageio/picture_header.h"
#include "test_support.h"

using namespace ordelux;

namespace {

constexpr uid_t kNobody = 65534;

struct Run {
    int exitCode = -1;
    bool crashed = false;
    QString err;
};

QProcessEnvironment cleanEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("ORDELUX_MEMORY_BUDGET");
    return environment;
}

Run finished(QProcess& process) {
    process.waitForFinished(120000);
    return {process.exitCode(), process.exitStatus() == QProcess::CrashExit,
            QString::fromLocal8Bit(process.readAllStandardError())};
}

Run runCli(const QStringList& arguments,
           const QProcessEnvironment& environment = cleanEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ORDELUX_CLI), arguments);
    return finished(process);
}

// Through a shell, for arguments that are bytes no QString can carry (written as printf
// escapes).
Run runCliBytes(const QString& folder, const QString& printfArguments) {
    QProcess process;
    process.setProcessEnvironment(cleanEnvironment());
    process.setWorkingDirectory(folder);
    process.start("/bin/sh",
                  {"-c", QStringLiteral("eval \"set -- $(printf '%1')\"; exec \"%2\" \"$@\"")
                             .arg(printfArguments, QStringLiteral(ORDELUX_CLI))});
    return finished(process);
}

QString savedBmp(const TempFolder& folder, const QString& name, const QImage& picture) {
    const QString path = folder.path(name);
    QImageWriter(path, "bmp").write(picture);
    return path;
}

QStringList temporariesIn(const QString& folder) {
    return QDir(folder).entryList({".ordelux-*.tmp"}, QDir::Files | QDir::Hidden);
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// A PNG whose header declares a size, with nothing of a picture behind it.
QByteArray pngDeclaring(quint32 width, quint32 height) {
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (const quint32 side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) png += char(side >> shift & 0xff);
    return png + QByteArray("\x08\x06\0\0\0\0\0\0\0", 9);
}

// The committed animation (24 x 16) with its canvas made this large: a tiny frame on it.
QByteArray animationOnCanvas(int width, int height) {
    QByteArray webp = fileBytes(QStringLiteral(ORDELUX_FUZZ_CORPUS "/animated.webp"));
    for (int i = 0; i < 3; ++i) {
        webp[24 + i] = char((width - 1) >> (8 * i) & 0xff);
        webp[27 + i] = char((height - 1) >> (8 * i) & 0xff);
    }
    return webp;
}

}  // namespace

class TestCliFiles : public QObject {
    Q_OBJECT
  private slots:
    // A link planted in a shared folder by another user is not followed by --overwrite; the
    // runner's own link there is.
    void overwriteAndLinksInASharedFolder_data() {
        QTest::addColumn<bool>("othersLink");
        QTest::newRow("another user's link") << true;
        QTest::newRow("the runner's own link") << false;
    }
    void overwriteAndLinksInASharedFolder() {
        QFETCH(bool, othersLink);
        if (othersLink && geteuid() != 0) QSKIP("a link of another user takes root to make");
        TempFolder folder;
        const QString input = savedBmp(folder, "p.bmp", patternPicture(10, 10));
        const QString shared = folder.path("shared");
        QVERIFY(QDir(folder.root()).mkdir("shared"));
        QCOMPARE(::chmod(native(shared).constData(), 01777), 0);
        const QString victim = folder.path("victim");
        writeBytes(victim, "precious");
        const QString link = shared + "/p.bmp";
        QVERIFY(QFile::link(victim, link));
        if (othersLink) QCOMPARE(::lchown(native(link).constData(), kNobody, gid_t(-1)), 0);
        const Run run = runCli({input, "-o", shared, "--overwrite", "--size", "16x16"});
        if (othersLink) {
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains(link), qPrintable(run.err));
            QCOMPARE(fileBytes(victim), QByteArray("precious"));
        } else {
            QCOMPARE(run.exitCode, 0);
            QVERIFY(fileBytes(victim).startsWith("BM"));
        }
        QVERIFY(QFileInfo(link).isSymLink());
    }

    // --apply keeps its wallpaper only in a folder of the user's that nobody else may write
    // to, and replaces only the user's own file there.
    void applyTrustsOnlyTheUsersOwnFolder_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");  // empty: the wallpaper is written
        QTest::newRow("no folder yet: made for the user") << "none" << QString();
        QTest::newRow("the user's own folder") << "own" << QString();
        QTest::newRow("writable by others") << "open"
                                            << "written by others";
        QTest::newRow("another user's folder") << "foreign"
                                               << "another user";
        // Each apply writes a new name: another user's file at the plain one is left alone.
        QTest::newRow("another user's file in it") << "foreign file" << QString();
    }
    void applyTrustsOnlyTheUsersOwnFolder() {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        if (setup.startsWith("foreign") && geteuid() != 0)
            QSKIP("a folder or file of another user takes root to make");
        TempFolder folder;
        const QString input = savedBmp(folder, "p.bmp", patternPicture(10, 10));
        const QString data = folder.path("data/ordelux");
        const QString wallpaper = data + "/wallpaper.png";  // the window's own file
        if (setup != "none") {
            QVERIFY(QDir().mkpath(data));
            QCOMPARE(::chmod(native(data).constData(), setup == "open" ? 0777 : 0700), 0);
            writeBytes(wallpaper, "before");
        }
        if (setup == "foreign") QCOMPARE(::chown(native(data).constData(), kNobody, kNobody), 0);
        if (setup == "foreign file")
            QCOMPARE(::chown(native(wallpaper).constData(), kNobody, kNobody), 0);
        QProcessEnvironment environment = cleanEnvironment();
        environment.insert("XDG_DATA_HOME", folder.path("data"));
        environment.insert("XDG_CURRENT_DESKTOP", "GNOME");  // no display needed to write
        const Run run = runCli({input, "--apply", "--size", "16x16"}, environment);
        if (reason.isEmpty()) {
            // Written, under a name of its own; whether this machine's desktop settings took it
            // is another matter.
            const QStringList written =
                QDir(data).entryList({"wallpaper-*.png"}, QDir::Files);
            QVERIFY2(written.size() == 1, qPrintable(run.err));
            QVERIFY2(fileBytes(data + "/" + written[0]).startsWith("\x89PNG"), qPrintable(run.err));
            if (setup != "none") QCOMPARE(fileBytes(wallpaper), QByteArray("before"));
            struct stat entry {};
            QCOMPARE(::stat(native(data).constData(), &entry), 0);
            QCOMPARE(entry.st_mode & 0077, mode_t(0));
        } else {
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains(reason), qPrintable(run.err));
            QCOMPARE(fileBytes(wallpaper), QByteArray("before"));
        }
    }

    // A pipe among the inputs is named and refused at once; the batch goes on. (A fault hangs.)
    void aPipeAmongTheInputs() {
        TempFolder folder;
        const QString pipe = folder.path("f.jpg");
        QCOMPARE(::mkfifo(native(pipe).constData(), 0666), 0);
        const QString good = savedBmp(folder, "good.bmp", patternPicture(8, 8));
        const Run run = runCli({pipe, good, "-o", folder.path("out"), "--size", "16x16"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(pipe), qPrintable(run.err));
        QCOMPARE(QDir(folder.path("out")).entryList(QDir::Files), QStringList{"good.bmp"});
    }

    // A tiny frame on a huge canvas is weighed at its canvas, which its load takes: four such
    // files under a budget of 500 MB are refused, not decoded together (3.9 GB).
    void anAnimationIsWeighedAtItsCanvas() {
        TempFolder folder;
        QStringList inputs;
        for (int i = 0; i < 4; ++i) {
            inputs << folder.path(QStringLiteral("a%1.webp").arg(i));
            writeBytes(inputs.back(), animationOnCanvas(3841, 64513));
        }
        const PictureHeader header = readPictureHeader(inputs[0]);
        QCOMPARE(header.size, QSize(3841, 64513));
        QVERIFY(pictureCost(header, QSize(64, 64)).bytes >= std::int64_t(3841) * 64513 * 4);
        QProcessEnvironment environment = cleanEnvironment();
        environment.insert("ORDELUX_MEMORY_BUDGET", "500M");
        const Run run =
            runCli(inputs + QStringList{"-o", folder.path("out"), "--size", "64x64"}, environment);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err.count("more than the 500 MB"), 4);
        QVERIFY(QDir(folder.path("out")).entryList(QDir::Files).isEmpty());
    }

    // Headers declaring sides up to 2^31 make estimates that saturate instead of wrapping
    // (the sanitizer build stops at any overflow); each such picture is refused with a reason.
    void hugeHeadersSaturate_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("pixels");
        QTest::newRow("PNG of 2^31 - 1 a side")
            << pngDeclaring(0x7fffffff, 0x7fffffff) << qint64(0x7fffffff) * 0x7fffffff;
        QTest::newRow("PNG beyond 2^31 a side")
            << pngDeclaring(0xffffffff, 0xffffffff) << qint64(0x7fffffff) * 0x7fffffff;
        QTest::newRow("PNG of 2^31 pixels") << pngDeclaring(65536, 32768) << (qint64(1) << 31);
        QTest::newRow("BMP of the most negative height")
            << bmpHeader(0x7fffffff, std::numeric_limits<qint32>::min())
            << qint64(0x7fffffff) * 0x7fffffff;
    }
    void hugeHeadersSaturate() {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, pixels);
        TempFolder folder;
        const QString input = folder.path("huge.img");
        writeBytes(input, bytes);
        const PictureHeader header = readPictureHeader(input);
        const PictureCost cost = pictureCost(header, QSize(16384, 16384));
        QCOMPARE(cost.pixels, pixels);
        QVERIFY(cost.bytes >= pixels);  // never wrapped below the pixels' count
        // Beyond any machine's memory: refused at once, whatever the budget.
        BatchScheduler scheduler({cost}, std::int64_t(8) << 30, 1);
        const BatchTicket ticket = scheduler.take();
        QCOMPARE(ticket.index, 0);
        QVERIFY(!ticket.fits);
        QVERIFY(ticket.refusal.is(PlanError::NeedsMoreMemory));
        QCOMPARE(ticket.refusal.count, cost.bytes);
        QCOMPARE(ticket.refusal.limit, std::int64_t(8) << 30);
        const Run run = runCli({input, "-o", folder.path("w.bmp"), "--size", "16x16"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!run.crashed);
        QVERIFY2(run.err.contains(input), qPrintable(run.err));
    }

    // The budget is the tightest room less a tenth of it: a small container's limit leaves a
    // budget however large the host; the address-space limit counts.
    void budgetFromTheTightestRoom_data() {
        constexpr qint64 G = qint64(1) << 30;
        QTest::addColumn<qint64>("available");
        QTest::addColumn<qint64>("controlGroup");
        QTest::addColumn<qint64>("addressSpace");
        QTest::addColumn<qint64>("budget");
        QTest::newRow("a host alone") << 22 * G << qint64(-1) << qint64(-1) << 22 * G - 22 * G / 10;
        QTest::newRow("2 GB container on a 24 GB host")
            << 22 * G << 2 * G << qint64(-1) << 2 * G - 2 * G / 10;
        QTest::newRow("ulimit -v tighter") << 22 * G << 8 * G << G << G - G / 10;
        QTest::newRow("a full container") << 22 * G << qint64(0) << qint64(-1) << qint64(0);
        QTest::newRow("nothing known")
            << qint64(-1) << qint64(-1) << qint64(-1) << qint64(kUnlimitedBudget);
    }
    void budgetFromTheTightestRoom() {
        QFETCH(qint64, available);
        QFETCH(qint64, controlGroup);
        QFETCH(qint64, addressSpace);
        QTEST(qint64(budgetFrom({available, controlGroup, addressSpace})), "budget");
    }
    // This process's own figures: under an address-space limit, its room is the limit less
    // what is mapped, and the workers' share comes off it.
    void addressSpaceLimitIsRead() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer maps far more than any limit allows");
#else
        QVERIFY(currentMemoryFigures(1).available > 0);
        QProcess process;
        process.setProcessEnvironment(cleanEnvironment());
        TempFolder folder;
        const QString input = savedBmp(folder, "t.bmp", patternPicture(4, 3));
        process.start("/bin/sh", {"-c",
                                  "ulimit -v 2000000 && exec \"$0\" \"$1\" -o \"$2\" "
                                  "--size 16384x16384 --jobs 1",
                                  QStringLiteral(ORDELUX_CLI), input, folder.path("w.bmp")});
        const Run run = finished(process);
        QCOMPARE(run.exitCode, 1);
        const QRegularExpression budget("more than the (\\d+) MB");
        const auto match = budget.match(run.err);
        QVERIFY2(match.hasMatch(), qPrintable(run.err));
        const int mb = match.captured(1).toInt();
        QVERIFY2(mb > 1000 && mb < 2000000 / 1024 * 9 / 10, qPrintable(run.err));
#endif
    }

    // A task is its input, its output and its recipe: one per input, each input's own file in
    // the folder, written as the options ask.
    void tasksAreInputOutputAndRecipe() {
        CliOptions options = parseCliArguments(
            {"a.png", "b.png", "c.png", "-o", "out", "--format", "jpeg", "--quality", "70",
             "--skip-existing", "--size", "320x200"}).value;
        const auto planned = planWallpapers(options, {});
        QVERIFY(planned.ok());
        QCOMPARE(planned.value.size(), 3);
        for (qsizetype i = 0; i < 3; ++i) {
            const WallpaperTask& task = planned.value[i];
            QCOMPARE(task.input, options.inputs[i]);
            QCOMPARE(task.output.path, QDir("out").filePath(QFileInfo(task.input).baseName() + ".jpg"));
            QCOMPARE(task.output.format, QByteArray("jpeg"));
            QCOMPARE(task.output.quality, 70);
            QVERIFY(task.output.atTheName == AtTheName::Keep && task.output.skipExisting);
            QCOMPARE(QSize(task.recipe.scr_w, task.recipe.scr_h), QSize(320, 200));
        }
        options.overwrite = true;
        QVERIFY(planWallpapers(options, {}).value[0].output.atTheName == AtTheName::Replace);
    }

    // Two runs writing one name without --overwrite: exactly one wins, the other names the file,
    // and the file is the winner's, whole. Twenty times.
    void twoRunsOneWins() {
        TempFolder folder;
        const QString red = savedBmp(folder, "red.bmp", solidPicture(40, 30, Qt::red));
        const QString blue = savedBmp(folder, "blue.bmp", solidPicture(40, 30, Qt::blue));
        const QStringList frame{"--size", "1500x1500"};
        QVERIFY(runCli(QStringList{red, "-o", folder.path("red-alone.bmp")} + frame).exitCode == 0);
        QVERIFY(runCli(QStringList{blue, "-o", folder.path("blue-alone.bmp")} + frame).exitCode ==
                0);
        const QByteArray redBytes = fileBytes(folder.path("red-alone.bmp"));
        const QByteArray blueBytes = fileBytes(folder.path("blue-alone.bmp"));
        for (int round = 0; round < 20; ++round) {
            const QString output = folder.path(QStringLiteral("wall%1.bmp").arg(round));
            QProcess first, second;
            first.start(QStringLiteral(ORDELUX_CLI), QStringList{red, "-o", output} + frame);
            second.start(QStringLiteral(ORDELUX_CLI), QStringList{blue, "-o", output} + frame);
            const Run a = finished(first);
            const Run b = finished(second);
            QVERIFY2((a.exitCode == 0) != (b.exitCode == 0), qPrintable(a.err + b.err));
            const Run& loser = a.exitCode == 0 ? b : a;
            QCOMPARE(loser.exitCode, 1);
            QVERIFY2(loser.err.contains(output) && loser.err.contains("exists"),
                     qPrintable(loser.err));
            QCOMPARE(fileBytes(output), a.exitCode == 0 ? redBytes : blueBytes);
        }
        QVERIFY(temporariesIn(folder.root()).isEmpty());
    }

    // A batch stopped by SIGTERM, SIGINT or SIGHUP ends as the signal ends it and leaves no
    // temporary file; run again with --skip-existing it finishes the rest.
    void aStoppedBatchLeavesNothingAndResumes_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void aStoppedBatchLeavesNothingAndResumes() {
        QFETCH(int, signal);
        TempFolder folder;
        QStringList inputs;
        for (int i = 0; i < 12; ++i)
            inputs << savedBmp(folder, QStringLiteral("p%1.bmp").arg(i, 2, 10, QLatin1Char('0')),
                               patternPicture(60 + i, 40));
        const QString out = folder.path("out");
        const QStringList work = inputs + QStringList{"-o",       out,   "--size", "3000x2000",
                                                      "--format", "png", "--jobs", "2"};
        QProcess batch;
        batch.setProcessEnvironment(cleanEnvironment());
        batch.start(QStringLiteral(ORDELUX_CLI), work);
        QVERIFY(batch.waitForStarted());
        // Stopped while a wallpaper is half written.
        QTRY_VERIFY_WITH_TIMEOUT(!temporariesIn(out).isEmpty(), 60000);
        QCOMPARE(::kill(pid_t(batch.processId()), signal), 0);
        const Run stopped = finished(batch);
        QVERIFY2(stopped.crashed, "the batch did not end by the signal");
        QCOMPARE(temporariesIn(out), QStringList());
        const int done = int(QDir(out).entryList(QDir::Files).size());
        QVERIFY(done < 12);

        const Run rerun = runCli(work + QStringList{"--skip-existing"});
        QCOMPARE(rerun.exitCode, 0);
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), 12);
        for (const QString& name : QDir(out).entryList(QDir::Files)) {
            QImage wallpaper;
            QVERIFY2(wallpaper.load(out + "/" + name), qPrintable(name));
            QCOMPARE(wallpaper.size(), QSize(3000, 2000));
        }
    }

    // --skip-existing keeps what is there, counts it as done and writes the rest.
    void skipExistingCountsAsDone() {
        TempFolder folder;
        const QString a = savedBmp(folder, "a.bmp", patternPicture(8, 8));
        const QString b = savedBmp(folder, "b.bmp", patternPicture(9, 9));
        QVERIFY(QDir(folder.root()).mkdir("out"));
        writeBytes(folder.path("out/a.bmp"), "kept");
        const Run run = runCli({a, b, "-o", folder.path("out"), "--skip-existing", "-q"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        QCOMPARE(fileBytes(folder.path("out/a.bmp")), QByteArray("kept"));
        QVERIFY(fileBytes(folder.path("out/b.bmp")).startsWith("BM"));
        QCOMPARE(runCli({a, "-o", "x.bmp", "--skip-existing", "--overwrite"}).exitCode, 2);
        QCOMPARE(runCli({a, "--apply", "--skip-existing"}).exitCode, 2);
    }

    // Names are bytes: one that is no UTF-8 is read and written under exactly its bytes, and
    // shown with its odd bytes as \xHH; missing, too long and unreachable are three reasons.
    void namesThatAreNoText() {
        TempFolder folder;
        const QByteArray bad = native(folder.root()) + "/bad\xff.bmp";
        const QByteArray written = native(folder.root()) + "/out/bad\xff.bmp";
        // Qt cannot remove names that are no text: removed here.
        const auto remove = qScopeGuard([&] {
            ::unlink(bad.constData());
            ::unlink(written.constData());
        });
        const QByteArray bytes = fileBytes(savedBmp(folder, "good.bmp", patternPicture(8, 6)));
        const int fd = ::open(bad.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), std::size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
        const Run run = runCliBytes(folder.root(), "bad\\377.bmp nothing\\376.jpg -o out");
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("nothing\\xfe.jpg: no such file"), qPrintable(run.err));
        struct stat entry {};
        QCOMPARE(::stat(written.constData(), &entry), 0);
    }
    void pathsThatLeadNowhere_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "nothing.jpg"
                                 << "no such file";
        QTest::newRow("too long") << QString(300, 'n') + ".jpg"
                                  << "too long";
        QTest::newRow("unreachable") << "plain/p.jpg"
                                     << "cannot be reached";
    }
    void pathsThatLeadNowhere() {
        QFETCH(QString, input);
        QFETCH(QString, reason);
        TempFolder folder;
        writeBytes(folder.path("plain"), "not a folder");
        const Run run = runCli({folder.path(input), "-o", folder.path("w.bmp")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    }

    // An output folder that cannot be made fails the run (exit 1) with its reason; it is no
    // usage error.
    void aFolderThatCannotBeMade_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a file on the way") << "plain/out"
                                           << "not a folder";
        QTest::newRow("too long") << QString(300, 'o') << "too long";
    }
    void aFolderThatCannotBeMade() {
        QFETCH(QString, output);
        QFETCH(QString, reason);
        TempFolder folder;
        writeBytes(folder.path("plain"), "not a folder");
        const QString a = savedBmp(folder, "a.bmp", patternPicture(8, 8));
        const QString b = savedBmp(folder, "b.bmp", patternPicture(9, 9));
        const Run run = runCli({a, b, "-o", folder.path(output)});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("cannot make the folder") && run.err.contains(reason),
                 qPrintable(run.err));
    }

    // -q: nothing but the program's own reason lines, even when the libraries have their say
    // (libpng and Qt on a full disk).
    void quietOnAFullDisk() {
        if (geteuid() != 0) QSKIP("mounting a small tmpfs needs root");
        TempFolder folder;
        const QByteArray disk = native(folder.path("disk"));
        QVERIFY(QDir(folder.root()).mkdir("disk"));
        if (::mount("tmpfs", disk.constData(), "tmpfs", 0, "size=256k") != 0)
            QSKIP("this machine does not allow mounting a tmpfs");
        const auto unmount = qScopeGuard([&disk] { ::umount(disk.constData()); });
        QImage noise(1200, 900, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 251, (x * y) % 241, y % 239));
        const QString a = folder.path("a.png");
        const QString b = folder.path("b.png");
        QVERIFY(noise.save(a));
        QVERIFY(noise.mirrored().save(b));
        const Run run = runCli(
            {a, b, "-o", QFile::decodeName(disk), "--size", "1200x900", "--format", "png", "-q"});
        QCOMPARE(run.exitCode, 1);
        const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 2, qPrintable(run.err));
        for (const QString& line : lines)
            QVERIFY2(line.startsWith(a + ": ") || line.startsWith(b + ": "), qPrintable(run.err));
    }
};

QTEST_MAIN(TestCliFiles)
#include "tst_cli_files.moc"
