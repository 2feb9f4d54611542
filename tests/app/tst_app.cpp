// The window program's command line: what it opens, what it answers, what it ignores; and the
// icon it finds beside itself, installed or in the build folder.
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QtTest>

#include "app/desktop_identity.h"
#include "app/start_arguments.h"
#include "imageio/picture_writer.h"
#include "test_support.h"

using namespace ordelux;

using Action = StartRequest::Action;

namespace {
// The icon trees below name their PNGs after this id, and the same id is handed to the lookup, so
// a test file counts as the program's own only while both use it.
const QString kId = QStringLiteral("org.example.Test");

// Whether any of Qt's image format plugins is mapped into this process.
bool imagePluginMapped() {
    // Linux lists each file mapped into the process here, with its path, so a loaded plugin shows
    // by its folder. An unreadable list aborts the run, since answering false would let the checks
    // for no plugin pass unproved.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) qFatal("cannot read /proc/self/maps");
    return maps.readAll().contains("/imageformats/");
}

// Under root: each file named, as a PNG of its folder's size (or 8 × 8) in one colour.
void makeFiles(const QString& root, const QStringList& files, QColor colour = Qt::red) {
    // A failed QVERIFY in here marks the test as failed but returns only from this helper; the
    // calling test goes on.
    for (const QString& file : files) {
        const QString path = root + QLatin1Char('/') + file;
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        // The size is the folder two levels above the file: hicolor/48x48/apps/x.png gives "48x48"
        // and a side of 48. Only the part before the x counts, so 16x32 gets a 16 × 16 picture,
        // while "scalable" and 0x0 come to 0 and are raised to one dot.
        const QString size = QFileInfo(QFileInfo(path).path()).dir().dirName();
        const int side = qMax(1, size.section(QLatin1Char('x'), 0, 0).toInt());
        // The project's own PNG writer: Qt's would load every image plugin of Qt's.
        QVERIFY(SavePicture(solidPicture(side, side, colour), path, "png").ok());
    }
}
}  // namespace

// Qt Test runs a slot that has a partner ending in _data once for each row the partner adds, and
// the others once.
class TestApp : public QObject {
    Q_OBJECT

  private slots:
    // The columns are fetched by name and type in arguments(), so both lists must agree; the
    // action travels as an int.
    void arguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("warnings");
        // Relative names are expected under the folder the test is started in, whichever that is.
        const QString here = QDir::currentPath();
        QTest::newRow("nothing") << QStringList{} << int(Action::OpenWindow) << QString() << 0;
        QTest::newRow("absolute picture")
            << QStringList{"/p/a b.jpg"} << int(Action::OpenWindow) << "/p/a b.jpg" << 0;
        QTest::newRow("relative picture")
            << QStringList{"pics/a.gif"} << int(Action::OpenWindow) << here + "/pics/a.gif" << 0;
        QTest::newRow("two pictures: the first")
            << QStringList{"/p/a.jpg", "/p/b.jpg"} << int(Action::OpenWindow) << "/p/a.jpg" << 1;
        QTest::newRow("unknown option still opens") << QStringList{"--frobnicate", "/p/a.jpg"}
                                                    << int(Action::OpenWindow) << "/p/a.jpg" << 1;
        // The picture stays empty although one was named before the option: a request for help
        // opens nothing.
        QTest::newRow("help") << QStringList{"/p/a.jpg", "--help"} << int(Action::ShowHelp)
                              << QString() << 0;
        QTest::newRow("-h") << QStringList{"-h"} << int(Action::ShowHelp) << QString() << 0;
        QTest::newRow("version") << QStringList{"--version"} << int(Action::ShowVersion)
                                 << QString() << 0;
        // After the double dash even --help is a file name, made absolute like any relative one.
        QTest::newRow("after -- a name like an option")
            << QStringList{"--", "--help"} << int(Action::OpenWindow) << here + "/--help" << 0;
        QTest::newRow("a lone dash is a name")
            << QStringList{"-"} << int(Action::OpenWindow) << here + "/-" << 0;
    }
    void arguments() {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, picture);
        QFETCH(int, warnings);
        const StartRequest request = parseStartArguments(arguments);
        QCOMPARE(int(request.action), action);
        QCOMPARE(request.picture, picture);
        QCOMPARE(request.warnings.size(), warnings);
    }
    void warningsNameWhatWasIgnored() {
        const StartRequest request = parseStartArguments({"-x", "/p/a.jpg", "/p/b.jpg"});
        // Checked before the indexing below: a failure returns here, so no missing entry is read.
        QCOMPARE(request.warnings.size(), 2);
        QVERIFY(request.warnings[0].contains("-x"));
        QVERIFY(request.warnings[1].contains("2 pictures"));
        QVERIFY(request.warnings[1].contains("/p/a.jpg"));
    }

    void iconFiles_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("expected");
        const QString apps = QStringLiteral("/apps/") + kId + QStringLiteral(".png");
        auto tree = [&](const QString& hicolor, const QStringList& sizes) {
            QStringList files;
            for (const QString& size : sizes) files << hicolor + QLatin1Char('/') + size + apps;
            return files;
        };
        // In the order of their names, where 128x128 comes before 16x16; a lookup that sorted by
        // name instead of by number would fail against bySize.
        const QStringList sizes{"128x128", "16x16", "48x48"};
        const QStringList bySize{"16x16", "48x48", "128x128"};
        QTest::newRow("installed: smallest first")
            << tree("usr/share/icons/hicolor", sizes) << "usr/bin"
            << tree("usr/share/icons/hicolor", bySize);
        QTest::newRow("from the build folder")
            << tree("build/data/icons/hicolor", sizes) << "build/src"
            << tree("build/data/icons/hicolor", bySize);
        // Both trees can be reached from p/bin. Only the installed 32x32 is expected, though the
        // build's tree has three sizes: the two are not merged.
        QTest::newRow("installed before the build's")
            << tree("p/share/icons/hicolor", {"32x32"}) + tree("p/data/icons/hicolor", sizes)
            << "p/bin" << tree("p/share/icons/hicolor", {"32x32"});
        // Each file but the last misses on one point, so 22x22 alone remains.
        QTest::newRow("not ours: other names, sizes, folders")
            << QStringList{"usr/share/icons/hicolor/16x16/apps/other.png",
                           "usr/share/icons/hicolor/16x32" + apps,
                           "usr/share/icons/hicolor/scalable" + apps,
                           "usr/share/icons/hicolor/0x0" + apps,
                           "usr/share/icons/Adwaita/16x16" + apps,
                           "usr/share/icons/hicolor/22x22" + apps}
            << "usr/bin" << tree("usr/share/icons/hicolor", {"22x22"});
        QTest::newRow("none anywhere") << QStringList{} << "usr/bin" << QStringList{};
        QTest::newRow("another program's folder")
            << tree("usr/share/icons/hicolor", sizes) << "opt/bin" << QStringList{};
    }
    void iconFiles() {
        QFETCH(QStringList, files);
        QFETCH(QString, program);
        QFETCH(QStringList, expected);
        TempFolder root;
        makeFiles(root.root(), files);
        // The program's folder must exist even when it holds nothing, because a path such as
        // usr/bin/../share cannot be followed through a missing folder.
        QVERIFY(QDir().mkpath(root.path(program)));
        QStringList found = ownIconFiles(root.path(program), kId, QStringLiteral("../data/icons"));
        // The temporary folder's own path is taken off, so the results compare with the relative
        // paths of the rows, order included.
        for (QString& file : found) file = QDir(root.root()).relativeFilePath(file);
        QCOMPARE(found, expected);
    }
    // The window's icon holds each file at its size, with the file's pixels, and loads no image
    // plugin of Qt's.
    void iconHoldsTheFiles() {
        TempFolder root;
        makeFiles(root.root(), {"share/icons/hicolor/16x16/apps/" + kId + ".png",
                                "share/icons/hicolor/64x64/apps/" + kId + ".png"},
                  QColor(10, 200, 30));
        QVERIFY(QDir().mkpath(root.path("bin")));
        // Must come before ownIcon: a plugin mapped earlier would otherwise be blamed on it by the
        // second check.
        QVERIFY(!imagePluginMapped());
        const QIcon icon = ownIcon(root.path("bin"), kId, QString());
        // The parentheses keep the commas of the list from being read as further arguments of the
        // macro.
        QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {64, 64}}));
        // Its PNGs are read without asking every image plugin (and the libraries behind them).
        QVERIFY(!imagePluginMapped());
        const QImage small = icon.pixmap(QSize(16, 16)).toImage();
        QCOMPARE(small.size(), QSize(16, 16));
        QCOMPARE(small.pixelColor(8, 8), QColor(10, 200, 30));
    }
};

// Creates the application object before the tests run, which the pixmap above needs.
QTEST_MAIN(TestApp)
#include "tst_app.moc"
