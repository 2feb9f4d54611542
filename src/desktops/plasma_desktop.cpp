// Setting Plasma's wallpapers with a script of its shell, sent over D-Bus by QtDBus.
#include "desktops/plasma_desktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <numeric>

#include "desktops/desktop_error.h"
#include "desktops/desktop_programs.h"
#include "desktops/file_uri.h"

namespace ordelux {

namespace {

// Gives Plasma its wallpapers by building a JavaScript text and having the running shell evaluate
// it over the session bus. The request's files are first put in the same left-to-right order that
// the script gives the shell's screens, so a file and its screen meet by index alone. The outcome
// of the bus call then decides: a script that was taken ends the work, a refusal is returned as a
// failure, and an absent shell leads to a command-line tool that gets a single picture.
const QString kService = QStringLiteral("org.kde.plasmashell");

}  // namespace

// The JSON array is also a JavaScript array literal, so the script needs no parsing. With screens
// starting at x = 0 and x = 1920, the second of two files goes to the screen at 1920. The count
// check has to stay ahead of the writing loop, or a mismatch would leave some screens changed. The
// files go in with the one and only arg(): a second one after it would take the "%20" of a URL for
// a place marker.
QString plasmaWallpaperScript(const QStringList& filesInScreenOrder) {
    QJsonArray urls;
    for (const QString& file : filesInScreenOrder) urls.append(fileUri(file));
    // The URLs are percent-encoded ASCII inside JSON strings: nothing of a name becomes script.
    // The shell answers any printed text as an error, so the script prints nothing on success.
    return QStringLiteral(R"(var files = %1;
var all = desktops();
var screens = [];
for (var i = 0; i < all.length; ++i)
    if (all[i].screen >= 0 && screens.indexOf(all[i].screen) < 0) screens.push(all[i].screen);
screens.sort(function (a, b) {
    var p = screenGeometry(a), q = screenGeometry(b);
    return p.x != q.x ? p.x - q.x : p.y - q.y;
});
if (files.length > 1 && files.length != screens.length)
    throw new Error("Plasma shows " + screens.length + " screens, not " + files.length);
// A shell that has not loaded its desktops yet (its activity manager still starting) would
// take the script and set nothing: that is refused, not told as done.
if (screens.length == 0) throw new Error("Plasma shows no desktop on a screen yet");
for (var i = 0; i < all.length; ++i) {
    var k = screens.indexOf(all[i].screen);
    if (k < 0) continue;
    all[i].wallpaperPlugin = "org.kde.image";
    all[i].currentConfigGroup = ["Wallpaper", "org.kde.image", "General"];
    all[i].writeConfig("Image", files.length > 1 ? files[k] : files[0]);
}
)")
        .arg(QString::fromUtf8(QJsonDocument(urls).toJson(QJsonDocument::Compact)));
}

Result<PlasmaShell> applyThroughPlasmaShell(const QStringList& filesInScreenOrder) {
    using R = Result<PlasmaShell>;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The order matters: the bus interface is null without a connection, so it is tested before it
    // is used. An absent shell is a success with the value NotRunning because the caller has
    // another way left; failure is kept for a shell that was called and gave an error.
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(kService).value())
        return R::success(PlasmaShell::NotRunning);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/PlasmaShell"),
                                                       QStringLiteral("org.kde.PlasmaShell"),
                                                       QStringLiteral("evaluateScript"));
    call << plasmaWallpaperScript(filesInScreenOrder);
    // Blocks the calling thread for up to 30000 ms. A timeout also comes back as an ErrorMessage,
    // so it is told the same way as a refused script.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 30000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        Failure refused(DesktopError::PlasmaShellRefused);
        refused.detail = reply.errorMessage().trimmed();
        return R::failure(refused);
    }
    return R::success(PlasmaShell::Reached);
}

Result<DesktopApplied> setPlasmaWallpaper(const ApplyRequest& request, DesktopKind) {
    using R = Result<DesktopApplied>;
    QStringList files{request.file};
    if (!request.screenFiles.isEmpty()) {
        // The shell's script orders Plasma's screens left to right: the files go in that order.
        QList<qsizetype> order(request.screens.size());
        // Indices are sorted, not the screens, because screenFiles is matched to request.screens
        // by position. With screens starting at x = 1920 and x = 0 the order becomes 1, 0 and the
        // files go out as screenFiles[1], screenFiles[0]. screenFiles needs an entry for each
        // screen.
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return comesFirstLeftToRight(request.screens[a], request.screens[b]);
        });
        files.clear();
        for (const qsizetype i : order) files << request.screenFiles[i];
    }
    const Result<PlasmaShell> shell = applyThroughPlasmaShell(files);
    if (!shell.ok()) return R::failure(shell.error);
    DesktopApplied applied;
    applied.way = WallpaperWay::PlasmaShell;
    if (shell.value == PlasmaShell::Reached) return R::success(applied);
    // Different files are counted, not entries: two screens given the same file make a set of one,
    // which the tool below can still show.
    if (QSet<QString>(files.begin(), files.end()).size() > 1)
        return R::failure(DesktopError::NoPlasmaShellForScreens);
    const Result<QString> done = runProgram(QStringLiteral("plasma-apply-wallpaperimage"),
                                            {QFileInfo(files[0]).absoluteFilePath()});
    // The tool itself asks the shell: its failure is told as the shell found missing.
    if (!done.ok()) return R::failure(Failure(DesktopError::NoPlasmaShell).because(done.error));
    applied.way = WallpaperWay::PlasmaApplyWallpaperImage;
    return R::success(applied);
}

}  // namespace ordelux
