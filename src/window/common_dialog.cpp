// Qt's file dialog and message boxes behind the dialog seam.
#include "window/common_dialog.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace ordelux {

QString qtFilterOf(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

namespace {
// Qt's own dialog: the same on every desktop, and it can be driven by typed paths. A filter shows
// its description only, as the description is what the command chose to show.
constexpr QFileDialog::Options kDialogOptions =
    QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails;
}  // namespace

void QtCommonDialog::ShowOpen() {
    const QString chosen = QFileDialog::getOpenFileName(parent_, {}, FileName, qtFilterOf(Filter),
                                                        nullptr, kDialogOptions);
    if (!chosen.isEmpty()) FileName = chosen;
}

void QtCommonDialog::ShowSave() {
    // The command asks its own overwrite question, and the name is used exactly as typed.
    const QString chosen =
        QFileDialog::getSaveFileName(parent_, {}, FileName, qtFilterOf(Filter), nullptr,
                                     kDialogOptions | QFileDialog::DontConfirmOverwrite);
    if (!chosen.isEmpty()) FileName = chosen;
}

bool QtCommonDialog::askYesNo(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No, parent_);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void QtCommonDialog::showError(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent_);
    box.exec();
}

}  // namespace ordelux
