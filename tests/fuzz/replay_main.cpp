// Replays files through the fuzz target without the fuzzer: every seed and every crash found.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>

// Feeds files to the fuzz target one at a time, taking each argument as a file or as a folder to
// search with its subfolders. An unreadable file ends the run with status 1, and a crash in the
// target ends the process itself.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        QStringList paths;
        if (QFileInfo(argument).isDir()) {
            // Hidden files are included, so they are replayed too.
            QDirIterator files(argument, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext()) paths << files.next();
        } else {
            paths << argument;
        }
        for (const QString& path : paths) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   std::size_t(bytes.size()));
            ++replayed;
        }
    }
    std::printf("replayed %d files\n", replayed);
    // Replaying nothing counts as failure, so an empty folder can't pass for a good run.
    return replayed > 0 ? 0 : 1;
}
