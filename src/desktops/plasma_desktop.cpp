// Setting Plasma's wallpapers with a script of its shell, sent over D-Bus by QtDBus.
#include "cli/plasma_desktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include "cli/cli_words.h"

namespace ordelux {

namespace {

const QString kService = QStringLiteral("org.kde.plasmashell");

}  // namespace

QString plasmaWallpaperScript(const QStringList& filesInScreenOrder) {
    QJsonArray urls;
    for (const QString& file : filesInScreenOrder)
        urls.append(
            QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded));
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
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(kService).value())
        return R::success(PlasmaShell::NotRunning);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/PlasmaShell"),
                                                       QStringLiteral("org.kde.PlasmaShell"),
                                                       QStringLiteral("evaluateScript"));
    call << plasmaWallpaperScript(filesInScreenOrder);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 30000);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return R::failure(CliWords::tr("Plasma's shell refused the wallpaper: %1")
                              .arg(reply.errorMessage().trimmed()));
    return R::success(PlasmaShell::Reached);
}

}  // namespace ordelux
