// The picture-file wing's tests in one program: the loader's, the writer's, the header
// reader's, the PNG and JPEG encoders', the BMP decoder's and the JPEG XL made from a JPEG's,
// each in a file of its own. A test function named on the command line runs in the class that
// has it.
#include <QCoreApplication>
#include <QMetaMethod>
#include <QTest>
#include <memory>
#include <vector>

namespace ordelux::test {
std::unique_ptr<QObject> makeTestPictureLoader();
std::unique_ptr<QObject> makeTestPictureWriter();
std::unique_ptr<QObject> makeTestPictureHeader();
std::unique_ptr<QObject> makeTestColourFormats();
std::unique_ptr<QObject> makeTestExifColour();
std::unique_ptr<QObject> makeTestPngEncoder();
std::unique_ptr<QObject> makeTestJpegEncoder();
std::unique_ptr<QObject> makeTestBmpDecoder();
std::unique_ptr<QObject> makeTestJxlFromJpeg();
}  // namespace ordelux::test

namespace {

bool hasTestFunction(const QObject& tests, const QByteArray& name) {
    const QMetaObject* meta = tests.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        if (meta->method(i).name() == name) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<std::unique_ptr<QObject>> suites;
    suites.push_back(ordelux::test::makeTestPictureLoader());
    suites.push_back(ordelux::test::makeTestPictureWriter());
    suites.push_back(ordelux::test::makeTestPictureHeader());
    suites.push_back(ordelux::test::makeTestColourFormats());
    suites.push_back(ordelux::test::makeTestExifColour());
    suites.push_back(ordelux::test::makeTestPngEncoder());
    suites.push_back(ordelux::test::makeTestJpegEncoder());
    suites.push_back(ordelux::test::makeTestBmpDecoder());
    suites.push_back(ordelux::test::makeTestJxlFromJpeg());

    // Options (and their values) go to every suite; function names only to the suite that has them.
    QList<QByteArray> options, functions;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg.startsWith('-')) {
            options << arg;
            if ((arg == "-o" || arg == "-maxwarnings" || arg == "-eventdelay" ||
                 arg == "-keydelay" || arg == "-mousedelay") &&
                i + 1 < argc)
                options << argv[++i];
        } else {
            functions << arg;
        }
    }
    int failed = 0;
    for (const auto& suite : suites) {
        QList<QByteArray> own;
        for (const QByteArray& f : functions)
            if (hasTestFunction(*suite, f.left(f.indexOf(':') < 0 ? f.size() : f.indexOf(':'))))
                own << f;
        if (!functions.isEmpty() && own.isEmpty()) continue;
        QList<QByteArray> args{argv[0]};
        args << options << own;
        std::vector<char*> raw;
        for (QByteArray& a : args) raw.push_back(a.data());
        failed += QTest::qExec(suite.get(), int(raw.size()), raw.data());
    }
    return failed;
}
