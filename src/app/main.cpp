// ORDELUX: makes a wallpaper of an exact screen size from a picture.
#include <QApplication>

#include "window/common_dialog.h"
#include "window/form1.h"
#include "window/qt_japanese.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    useQtInJapanese();
    QtCommonDialog dialog;
    Form1 form(dialog);
    dialog.setParent(&form);
    form.show();
    return app.exec();
}
