// Qt's own dialogs and buttons in Japanese, whatever the user's locale.
#include "window/qt_japanese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

namespace ordelux {

bool useQtInJapanese() {
    // The program is Japanese throughout: its dialogs too, on a desktop set to any language.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* catalogue = new QTranslator(QCoreApplication::instance());
    if (!catalogue->load(QStringLiteral("qtbase_ja"), folder)) {
        std::fprintf(stderr, "ordelux: Qt's Japanese translation qtbase_ja.qm is missing in %s\n",
                     qPrintable(folder));
        delete catalogue;
        return false;
    }
    QCoreApplication::installTranslator(catalogue);
    return true;
}

}  // namespace ordelux
