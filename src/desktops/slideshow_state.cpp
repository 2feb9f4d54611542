// The slideshow's state file and the rules of its order.
#include "desktops/slideshow_state.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>

#include "imageio/atomic_replace.h"
#include "imageio/file_path.h"
#include "imageio/picture_errors.h"

namespace ordelux {

namespace {

// Stores a slideshow's state as JSON and decides which picture of a folder comes next. Drawing a
// picture moves the sequence it is given, in memory; the move lasts beyond the process only once
// the state is written again. Reading refuses a state whose sequences or interval could not be
// used, and fills in or raises lesser values. Writing goes through a general whole-file writer, so
// a failed write leaves the earlier file in place.
constexpr int kStateVersion = 1;
// Keeps the state file from growing without end. The cut is made while writing: of 53 past turns
// mid(3) drops the three oldest, and the list in memory stays as it is.
constexpr int kPastKept = 50;

QJsonArray toArray(const QStringList& list) { return QJsonArray::fromStringList(list); }

// A value that is missing or no array gives an empty list. An element that is no string becomes an
// empty string and is not dropped, so the indices of the others hold.
QStringList toList(const QJsonValue& value) {
    QStringList list;
    for (const QJsonValue& v : value.toArray()) list << v.toString();
    return list;
}

QJsonObject sequenceToJson(const PictureSequence& s) {
    return {{QStringLiteral("folder"), s.folder},
            {QStringLiteral("order"), toArray(s.order)},
            {QStringLiteral("position"), s.position},
            {QStringLiteral("round"), s.round}};
}

// A missing position reads as -1 and is refused, as is an empty folder. A position equal to the
// order's size is valid and means the round is used up: with three names 0 to 3 are accepted and 4
// is not.
std::optional<PictureSequence> sequenceFromJson(const QJsonValue& value) {
    const QJsonObject o = value.toObject();
    PictureSequence s;
    s.folder = o.value(QStringLiteral("folder")).toString();
    s.order = toList(o.value(QStringLiteral("order")));
    s.position = o.value(QStringLiteral("position")).toInt(-1);
    s.round = o.value(QStringLiteral("round")).toInteger();
    if (s.folder.isEmpty() || s.position < 0 || s.position > s.order.size()) return std::nullopt;
    return s;
}

QJsonObject turnToJson(const SlideshowTurn& t) {
    return {{QStringLiteral("id"), t.id},
            {QStringLiteral("pictures"), toArray(t.pictures)},
            {QStringLiteral("dark"), t.dark}};
}

// Unlike a sequence, a turn is not checked: missing fields give id 0, no pictures and an empty
// dark name, so users of a turn must cope with those.
SlideshowTurn turnFromJson(const QJsonValue& value) {
    const QJsonObject o = value.toObject();
    return {o.value(QStringLiteral("id")).toInteger(), toList(o.value(QStringLiteral("pictures"))),
            o.value(QStringLiteral("dark")).toString()};
}

QJsonArray turnsToJson(const QList<SlideshowTurn>& turns) {
    QJsonArray array;
    for (const SlideshowTurn& t : turns) array.append(turnToJson(t));
    return array;
}

QList<SlideshowTurn> turnsFromJson(const QJsonValue& value) {
    QList<SlideshowTurn> turns;
    for (const QJsonValue& v : value.toArray()) turns << turnFromJson(v);
    return turns;
}

}  // namespace

QString slideshowStateFolder() {
    // Only an absolute XDG_STATE_HOME counts, as the XDG rules say.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset variable reads as an empty string, which is not absolute, so it leads to the home
    // folder as well.
    if (!QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/ordelux");
}

QString slideshowStateFile() { return slideshowStateFolder() + QStringLiteral("/slideshow.json"); }

std::optional<qint64> parseDuration(const QString& text) {
    // Nine digits at most keep the multiplication below within range: 999999999 days are about
    // 8.6e13 seconds, far inside a qint64.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,9})([smhd]?)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const qint64 count = match.captured(1).toLongLong();
    const QString unit = match.captured(2);
    const qint64 seconds = unit == QLatin1String("m")   ? count * 60
                           : unit == QLatin1String("h") ? count * 3600
                           : unit == QLatin1String("d") ? count * 86400
                                                        : count;
    // "15m" gives 900. "366d" gives 31622400, the largest value accepted; "367d" and "0" give
    // none.
    if (seconds < 1 || seconds > 366 * 86400) return std::nullopt;
    return seconds;
}

QStringList folderPictureNames(const QString& folder) {
    QDir dir(folder);
    // Hidden files stay out because QDir::Hidden is not asked for. A folder that is gone gives an
    // empty list, just as an empty folder does.
    QStringList names = dir.entryList(QDir::Files | QDir::Readable, QDir::Name);
    // Byte order, the same under every locale, so that an unshuffled show keeps its order.
    std::sort(names.begin(), names.end());
    return names;
}

QStringList roundOrder(QStringList names, bool shuffle, QRandomGenerator& random,
                       const QString& avoidFirst) {
    if (!shuffle) return names;
    // Fisher-Yates: every order alike.
    for (qsizetype i = names.size() - 1; i > 0; --i)
        names.swapItemsAt(i, qsizetype(random.bounded(quint64(i + 1))));
    // The partner is taken from index 1 up, so the swap surely moves the first name away: with 4
    // names bounded(3) gives 0 to 2, hence index 1 to 3. An unshuffled round has returned before
    // this and may begin with avoidFirst.
    if (names.size() > 1 && names.first() == avoidFirst)
        names.swapItemsAt(0, 1 + qsizetype(random.bounded(quint64(names.size() - 1))));
    return names;
}

std::optional<QString> drawPicture(PictureSequence& sequence, bool shuffle,
                                   QRandomGenerator& random,
                                   const std::function<QStringList()>& listing,
                                   const std::function<bool(const QString&)>& usable,
                                   QStringList& skipped) {
    // The rest of this round, then at most one round begun here: when that one has nothing
    // usable either, the folder has none.
    bool begunHere = false;
    // Read before the loop moves the position, so this is the name the previous call stopped at,
    // not one passed over in this call. At position 0 there is none.
    QString last = sequence.position > 0 ? sequence.order.value(sequence.position - 1) : QString();
    for (;;) {
        while (sequence.position < sequence.order.size()) {
            // The position moves on before the test, so neither a returned nor an unusable name is
            // tried again in this round. With the order a, b, c, position 2 and c unusable, the
            // position becomes 3, c is noted in skipped, and a new round is begun.
            const QString name = sequence.order[sequence.position++];
            if (usable(name)) return name;
            if (!skipped.contains(name)) skipped << name;
        }
        // Without this a folder with nothing usable would loop forever. The sequence is then left
        // at the end of its round, so a later call lists the folder afresh.
        if (begunHere) return std::nullopt;
        sequence.order = roundOrder(listing(), shuffle, random, last);
        sequence.position = 0;
        ++sequence.round;
        begunHere = true;
    }
}

QByteArray stateToJson(const SlideshowState& state) {
    QJsonObject o{{QStringLiteral("version"), kStateVersion},
                  {QStringLiteral("pictures"), sequenceToJson(state.pictures)},
                  {QStringLiteral("shuffle"), state.shuffle},
                  {QStringLiteral("interval"), state.intervalSeconds},
                  {QStringLiteral("recipe"), toArray(state.recipeArguments)},
                  {QStringLiteral("picturesPerTurn"), state.picturesPerTurn},
                  {QStringLiteral("timer"), state.timer},
                  {QStringLiteral("past"), turnsToJson(state.past.mid(
                                               std::max<qsizetype>(0, state.past.size() - kPastKept)))},
                  {QStringLiteral("coming"), turnsToJson(state.coming)},
                  {QStringLiteral("nextTurnId"), state.nextTurnId},
                  {QStringLiteral("nextChange"), state.nextChangeMs},
                  {QStringLiteral("askedChange"), state.askedChangeMs}};
    QJsonObject passedOver;
    for (auto it = state.passedOver.begin(); it != state.passedOver.end(); ++it)
        passedOver.insert(it.key(), it.value());
    o.insert(QStringLiteral("passedOver"), passedOver);
    // An absent dark sequence or shown turn is left out, not written as null, because
    // stateFromJson() tells them by contains().
    if (state.dark) o.insert(QStringLiteral("dark"), sequenceToJson(*state.dark));
    if (state.shown) o.insert(QStringLiteral("shown"), turnToJson(*state.shown));
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<SlideshowState> stateFromJson(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject o = document.object();
    // A missing version reads as 0 and is refused too. Raising kStateVersion makes every state
    // file written before it unreadable here.
    if (o.value(QStringLiteral("version")).toInt() != kStateVersion) return std::nullopt;
    SlideshowState state;
    const std::optional<PictureSequence> pictures = sequenceFromJson(o.value(QStringLiteral("pictures")));
    if (!pictures) return std::nullopt;
    state.pictures = *pictures;
    // A dark sequence that is there but damaged refuses the whole state; taking it as absent would
    // quietly turn the show into one without a dark style.
    if (o.contains(QStringLiteral("dark"))) {
        state.dark = sequenceFromJson(o.value(QStringLiteral("dark")));
        if (!state.dark) return std::nullopt;
    }
    state.shuffle = o.value(QStringLiteral("shuffle")).toBool();
    state.intervalSeconds = o.value(QStringLiteral("interval")).toInteger();
    // A missing interval reads as 0 and is refused, since there is no sensible value to put in its
    // place. A picturesPerTurn or nextTurnId below 1 is raised to 1 instead.
    if (state.intervalSeconds < 1) return std::nullopt;
    state.recipeArguments = toList(o.value(QStringLiteral("recipe")));
    state.picturesPerTurn = std::max(1, o.value(QStringLiteral("picturesPerTurn")).toInt(1));
    state.timer = o.value(QStringLiteral("timer")).toBool();
    if (o.contains(QStringLiteral("shown"))) state.shown = turnFromJson(o.value(QStringLiteral("shown")));
    state.past = turnsFromJson(o.value(QStringLiteral("past")));
    state.coming = turnsFromJson(o.value(QStringLiteral("coming")));
    state.nextTurnId = std::max<qint64>(1, o.value(QStringLiteral("nextTurnId")).toInteger());
    state.nextChangeMs = o.value(QStringLiteral("nextChange")).toInteger();
    state.askedChangeMs = o.value(QStringLiteral("askedChange")).toInteger();
    const QJsonObject passedOver = o.value(QStringLiteral("passedOver")).toObject();
    for (auto it = passedOver.begin(); it != passedOver.end(); ++it)
        state.passedOver.insert(it.key(), it.value().toInteger());
    return state;
}

Result<std::optional<SlideshowState>> readSlideshowState(const QString& file) {
    using R = Result<std::optional<SlideshowState>>;
    // Absence is asked about first, so that a file which exists but cannot be opened or parsed
    // becomes an error and is not mistaken for a show that was never started. Callers must
    // therefore check both the result and the optional inside it.
    if (nothingAt(examinePath(file))) return R::success(std::nullopt);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return R::failure(aboutPath(SlideshowError::StateUnreadable, file));
    std::optional<SlideshowState> state = stateFromJson(in.readAll());
    if (!state) return R::failure(aboutPath(SlideshowError::StateUnreadable, file));
    return R::success(std::move(state));
}

Status writeSlideshowState(const SlideshowState& state, const QString& file) {
    const Status saved = writeFileWhole(stateToJson(state), file, true);
    if (!saved.ok())
        return Status::failure(aboutPath(SlideshowError::StateNotWritten, file).because(saved.error));
    return Status::success();
}

Status writeFileWhole(const QByteArray& bytes, const QString& path, bool ownFileOnly) {
    AtomicReplace replacing(path, ownFileOnly ? AtTheName::ReplaceOwnOnly : AtTheName::Replace);
    if (replacing.failure().failed()) return Status::failure(replacing.failure());
    const char* at = bytes.constData();
    qint64 left = bytes.size();
    // write() may take fewer bytes than asked: with 10000 left and 4096 taken, `at` moves on by
    // 4096 and 5904 remain. An interrupted call is repeated from the same place. A return of 0 is
    // told as a full disk, since repeating it might never end.
    while (left > 0) {
        const ssize_t wrote = ::write(replacing.fd(), at, std::size_t(left));
        if (wrote < 0 && errno == EINTR) continue;
        // The temporary file goes with `replacing`; the old file stays as it was.
        if (wrote <= 0) return Status::failure(saveFailureOf(wrote < 0 ? errno : ENOSPC, FailedAt::File));
        at += wrote;
        left -= wrote;
    }
    // Reached only when all bytes are written; empty input skips the loop and commits an empty
    // file. The commit can fail as well, so its status is the one returned.
    return replacing.commit();
}

}  // namespace ordelux
