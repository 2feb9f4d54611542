// The window program's command line: what it opens, what it answers, what it ignores.
#include <QDir>
#include <QtTest>

#include "app/start_arguments.h"

using namespace ordelux;

using Action = StartRequest::Action;

class TestApp : public QObject {
    Q_OBJECT

  private slots:
    void arguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("warnings");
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
        QTest::newRow("help") << QStringList{"/p/a.jpg", "--help"} << int(Action::ShowHelp)
                              << QString() << 0;
        QTest::newRow("-h") << QStringList{"-h"} << int(Action::ShowHelp) << QString() << 0;
        QTest::newRow("version") << QStringList{"--version"} << int(Action::ShowVersion)
                                 << QString() << 0;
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
        QCOMPARE(request.warnings.size(), 2);
        QVERIFY(request.warnings[0].contains("-x"));
        QVERIFY(request.warnings[1].contains("2 pictures"));
        QVERIFY(request.warnings[1].contains("/p/a.jpg"));
    }
};

QTEST_MAIN(TestApp)
#include "tst_app.moc"
