// ORDELUX: makes a wallpaper of an exact screen size from a picture.
#include <QApplication>
#include <QThreadPool>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "app/desktop_identity.h"
#include "app/display_guard.h"
#include "app/start_arguments.h"
#include "core/usable_cpus.h"
#include "window/common_dialog.h"
#include "window/form1.h"
#include "window/qt_japanese.h"

namespace ordelux {

namespace {
QStringList argumentsAfterName(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}
}  // namespace

}  // namespace ordelux

using namespace ordelux;

int main(int argc, char** argv) {
    // Help and version answer before any window system is needed.
    const StartRequest early = parseStartArguments(argumentsAfterName(argc, argv));
    if (early.action != StartRequest::Action::OpenWindow) {
        const QString answer =
            early.action == StartRequest::Action::ShowHelp ? usageText() : versionText();
        std::fputs(answer.toLocal8Bit().constData(), stdout);
        return 0;
    }

    // Qt aborts without a display; the guard says so in one line and exits with 1 instead.
    std::optional<DisplayGuard> opening(std::in_place);
    QApplication app(argc, argv);
    opening.reset();
    applyDesktopIdentity();
    // Qt's own pool (large conversions of pictures) no wider than the processors we may use.
    QThreadPool::globalInstance()->setMaxThreadCount(usableCpus());
    useQtInJapanese();
    // Now without the options Qt has taken for itself (-platform, -style and the like).
    const StartRequest request = parseStartArguments(app.arguments().mid(1));
    for (const QString& warning : request.warnings)
        std::fprintf(stderr, "ordelux: %s\n", warning.toLocal8Bit().constData());
    QtCommonDialog dialog;
    Form1 form(dialog);
    dialog.setParent(&form);
    form.show();
    // Once the window is up, so that a picture that cannot be used is reported over it.
    if (!request.picture.isEmpty())
        QTimer::singleShot(0, &form, [&form, path = request.picture] { form.openPicture(path); });
    return app.exec();
}
