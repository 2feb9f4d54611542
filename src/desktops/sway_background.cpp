// sway's own background, read from the swaybg sway runs and told to it again.
#include "desktops/sway_background.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>

#include "desktops/screens.h"
#include "imageio/file_path.h"

namespace ordelux {

namespace {

// What sway's command words and its expansion of a background's path take as they are.
bool isPlainPath(const QString& path) {
    static const QRegularExpression plain(QStringLiteral("^/[A-Za-z0-9._/+,@=-]+$"));
    return plain.match(path).hasMatch();
}

bool isColour(const QString& word) {
    static const QRegularExpression colour(QStringLiteral("^#[0-9A-Fa-f]{6}([0-9A-Fa-f]{2})?$"));
    return colour.match(word).hasMatch();
}

bool isMode(const QString& word) {
    static const QRegularExpression mode(QStringLiteral("^[a-z_]+$"));
    return mode.match(word).hasMatch();
}

struct SwaybgOutput {
    QString image, mode, colour;
};

// swaybg's arguments, output by output ("*" for the others).
QHash<QString, SwaybgOutput> byOutput(const QStringList& arguments) {
    QHash<QString, SwaybgOutput> outputs;
    SwaybgOutput* current = nullptr;
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2) {
        const QString& option = arguments[i];
        const QString& value = arguments[i + 1];
        if (option == QLatin1String("-o") || option == QLatin1String("--output"))
            current = &outputs[value];
        else if (!current)
            return {};  // not the shape sway gives it: nothing read
        else if (option == QLatin1String("-i") || option == QLatin1String("--image"))
            current->image = value;
        else if (option == QLatin1String("-m") || option == QLatin1String("--mode"))
            current->mode = value;
        else if (option == QLatin1String("-c") || option == QLatin1String("--color"))
            current->colour = value;
    }
    return outputs;
}

// A link of a plain name to the picture, replacing the output's earlier one; none if it cannot
// be made.
QString plainLinkTo(const QString& image, const QString& output, const QString& linkFolder) {
    const QString link = linkFolder + QStringLiteral("/sway-background-") + fileNamePart(output);
    if (!isPlainPath(link)) return {};
    const QByteArray target = nativePath(image);
    const QByteArray native = nativePath(link);
    const QByteArray fresh = native + ".new";
    ::unlink(fresh.constData());
    if (::symlink(target.constData(), fresh.constData()) != 0) return {};
    if (::rename(fresh.constData(), native.constData()) != 0) {
        ::unlink(fresh.constData());
        return {};
    }
    return link;
}

// The user a unix socket's server runs as, as the kernel tells it; none if it cannot be asked.
std::optional<uid_t> serverUserOf(const QByteArray& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.isEmpty() || size_t(socketPath.size()) >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    std::optional<uid_t> user;
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0)
        user = peer.uid;
    ::close(fd);
    return user;
}

QByteArray procFile(const QByteArray& pid, const char* name) {
    QFile file(QString::fromLatin1("/proc/" + pid + '/' + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

QStringList swayBackgroundCommands(const QStringList& swaybgArguments, const QStringList& outputs,
                                   const QString& linkFolder) {
    const QHash<QString, SwaybgOutput> shown = byOutput(swaybgArguments);
    QStringList commands;
    for (const QString& output : outputs) {
        const auto found = shown.contains(output) ? shown.find(output)
                                                  : shown.find(QStringLiteral("*"));
        if (found == shown.end()) continue;  // sway draws nothing there
        const SwaybgOutput& own = found.value();
        QString told = QStringLiteral("#000000 solid_color");
        if (!own.image.isEmpty() && isMode(own.mode)) {
            const QString path = isPlainPath(own.image)
                                     ? own.image
                                     : plainLinkTo(own.image, output, linkFolder);
            if (!path.isEmpty())
                told = path + QLatin1Char(' ') + own.mode +
                       (isColour(own.colour) ? QLatin1Char(' ') + own.colour : QString());
        } else if (own.image.isEmpty() && isColour(own.colour)) {
            told = own.colour + QStringLiteral(" solid_color");
        }
        commands << QStringLiteral("output %1 bg %2").arg(output, told);
    }
    return commands;
}

std::optional<QStringList> swaysOwnSwaybgArguments() {
    const QByteArray socket = qgetenv("SWAYSOCK");
    const std::optional<uid_t> user = serverUserOf(socket);
    if (!user) return std::nullopt;
    DIR* processes = ::opendir("/proc");
    if (!processes) return std::nullopt;
    QStringList arguments;
    qint64 newest = -1;  // the one sway started last, where the one before is still ending
    while (const dirent* entry = ::readdir(processes)) {
        const QByteArray pid(entry->d_name);
        bool number = false;
        pid.toLongLong(&number);
        struct stat owner {};
        if (!number || ::stat(("/proc/" + pid).constData(), &owner) != 0 || owner.st_uid != *user)
            continue;
        // "pid (name) state ppid …": the name may hold spaces and parentheses.
        const QByteArray stat = procFile(pid, "stat");
        const qsizetype close = stat.lastIndexOf(')');
        const qsizetype open = stat.indexOf('(');
        if (open < 0 || close < open) continue;
        const QList<QByteArray> after = stat.mid(close + 2).split(' ');
        if (stat.mid(open + 1, close - open - 1) != "swaybg" || after.size() < 20 ||
            after[0] == "Z" || after[19].toLongLong() < newest)
            continue;
        // sway hands its swaybg the connection itself (WAYLAND_SOCKET) and its own SWAYSOCK,
        // and leaves it to run on its own: other swaybgs (ours among them) connect by the
        // display's name, another sway's name another socket.
        const QList<QByteArray> environment = procFile(pid, "environ").split('\0');
        const auto has = [&environment](const QByteArray& variable) {
            return std::any_of(environment.begin(), environment.end(),
                               [&](const QByteArray& v) { return v.startsWith(variable); });
        };
        if (!has("WAYLAND_SOCKET=") || !environment.contains("SWAYSOCK=" + socket)) continue;
        newest = after[19].toLongLong();
        arguments.clear();
        const QList<QByteArray> words = procFile(pid, "cmdline").split('\0');
        for (qsizetype i = 1; i < words.size(); ++i)
            if (i + 1 < words.size() || !words[i].isEmpty()) arguments << pathFromNative(words[i]);
    }
    ::closedir(processes);
    return arguments;
}

}  // namespace ordelux
