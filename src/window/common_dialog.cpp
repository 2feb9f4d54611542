// Qt's file dialog and message boxes behind the dialog seam.
#include "window/common_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTreeView>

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

QString firstExtensionOfEntry(const QString& filter, int index) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    const qsizetype at = 2 * qsizetype(index) - 1;  // the patterns of the entry
    if (index < 1 || at >= parts.size()) return {};
    const QString pattern = parts[at].section(QLatin1Char(';'), 0, 0).trimmed();
    if (!pattern.startsWith(QLatin1String("*."))) return {};
    return pattern.mid(2);
}

QSize fileDialogSize(QSize available) {
    const QSize wanted = QSize(900, 600).expandedTo(available / 2);
    return wanted.boundedTo(available * 9 / 10);
}

QString picturesFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QDir(pictures).exists() ? pictures : QDir::homePath();
}

namespace {

// Qt's own dialog: the same on every desktop, and it can be driven by typed paths. A filter shows
// its description only, as the description is what the command chose to show.
constexpr QFileDialog::Options kDialogOptions =
    QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails;

// Qt's file dialog keeps its last folder, history and columns in the user's settings and reads
// them back at the next run; this program keeps nothing between runs, so they go to a folder of
// this run only.
void keepDialogSettingsForThisRun() {
    static QTemporaryDir folder;
    static const bool redirected = [] {
        if (!folder.isValid()) return false;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
        return true;
    }();
    Q_UNUSED(redirected);
}

// A dialog never shows the busy cursor of the command that asks.
class UsualCursor {
  public:
    UsualCursor() { QGuiApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~UsualCursor() { QGuiApplication::restoreOverrideCursor(); }
    UsualCursor(const UsualCursor&) = delete;
    UsualCursor& operator=(const UsualCursor&) = delete;
};

// The dialog at its size, every column wide enough for what it shows.
QString runFileDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& folder,
                      const QString& filter, int& filterIndex) {
    keepDialogSettingsForThisRun();
    const UsualCursor cursor;
    QFileDialog dialog(parent, {}, folder, qtFilterOf(filter));
    dialog.setObjectName(QStringLiteral("FileDialog"));
    // The command asks its own overwrite question, and the name is used exactly as typed.
    dialog.setOptions(mode == QFileDialog::AcceptSave
                          ? kDialogOptions | QFileDialog::DontConfirmOverwrite
                          : kDialogOptions);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    dialog.setViewMode(QFileDialog::Detail);
    if (QTreeView* details = dialog.findChild<QTreeView*>()) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);  // the name takes what is left
    }
    const QScreen* screen =
        parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) dialog.resize(fileDialogSize(screen->availableGeometry().size()));
    const QStringList entries = dialog.nameFilters();
    if (filterIndex >= 1 && filterIndex <= entries.size())
        dialog.selectNameFilter(entries[filterIndex - 1]);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // With the details hidden, Qt tells the chosen entry by its description alone.
    const QString chosenEntry = dialog.selectedNameFilter();
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (chosenEntry == entries[i] || chosenEntry == parts.value(2 * i)) {
            filterIndex = int(i) + 1;
            break;
        }
    return dialog.selectedFiles().constFirst();
}

}  // namespace

void QtCommonDialog::ShowOpen() {
    const QString chosen =
        runFileDialog(parent_, QFileDialog::AcceptOpen, InitDir, Filter, FilterIndex);
    if (!chosen.isEmpty()) FileName = chosen;
}

void QtCommonDialog::ShowSave() {
    const QString chosen =
        runFileDialog(parent_, QFileDialog::AcceptSave, InitDir, Filter, FilterIndex);
    if (!chosen.isEmpty()) FileName = chosen;
}

bool QtCommonDialog::askYesNo(const QString& title, const QString& text) {
    const UsualCursor cursor;
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No, parent_);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void QtCommonDialog::showError(const QString& title, const QString& text) {
    const UsualCursor cursor;
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent_);
    box.exec();
}

}  // namespace ordelux
