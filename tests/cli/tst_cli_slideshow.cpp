// The slideshow's rules without a desktop: durations, the order of its rounds, the state file
// written whole and read back, the systemd units' quoting, its options, and its codes' words.
#include <sys/stat.h>

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QtTest>

#include "cli/cli_options.h"
#include "cli/cli_parser.h"
#include "cli/cli_words.h"
#include "cli/slideshow_turns.h"
#include "desktops/slideshow_state.h"
#include "desktops/slideshow_timer.h"
#include "imageio/picture_errors.h"
#include "test_support.h"

using namespace ordelux;

namespace {

// Draws `count` pictures; "-" where none could be drawn. The listing may change once, after
// `changeAfter` draws, as a folder does when pictures are added or removed.
QStringList drawn(PictureSequence& sequence, bool shuffle, int count, const QStringList& listing,
                  const QStringList& laterListing, int changeAfter, const QSet<QString>& unusable,
                  QStringList& skipped, quint32 seed = 1) {
    // A fixed seed makes the draws repeatable, so a failing shuffled run fails the same way again.
    QRandomGenerator random(seed);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        // The draw with index `changeAfter` is the first to see the later listing. With 1, draw 0
        // sees the old folder and draw 1 the changed one; a number above `count` keeps the first
        // listing throughout.
        const QStringList& now = i >= changeAfter ? laterListing : listing;
        const std::optional<QString> name = drawPicture(
            sequence, shuffle, random, [&] { return now; },
            [&](const QString& n) { return !unusable.contains(n); }, skipped);
        // The placeholder keeps one entry per draw, so a failed draw shows up at its own position
        // in the comparison.
        names << name.value_or(QStringLiteral("-"));
    }
    return names;
}

// A state with its optional parts filled in, for the round trip and as the base of the refused
// states. foreignStatesRefused_data() edits its JSON as text, so the position 1 and the interval
// 90 set here must match the strings searched for there.
SlideshowState fullState() {
    SlideshowState state;
    // The name mixes a space, quotes and a non-ASCII letter to try the encoding. Position 1 of two
    // names means b.png has been drawn and a.jpg comes next.
    state.pictures = {QStringLiteral("/home/u/Pictures/ü 'x'"),
                      {QStringLiteral("b.png"), QStringLiteral("a.jpg")}, 1, 3};
    // Position 0 differs from the 1 above, so replacing "position": 1 in the JSON text touches the
    // main sequence and leaves this one alone.
    state.dark = PictureSequence{QStringLiteral("/home/u/Dark"), {QStringLiteral("d.png")}, 0, 1};
    state.shuffle = true;
    state.intervalSeconds = 90;
    state.recipeArguments = {QStringLiteral("--fill"), QStringLiteral("--background"),
                             QStringLiteral("blur")};
    state.picturesPerTurn = 2;
    state.timer = true;
    // The turn ids run on across the lists: 6 is past, 7 shown, 8 coming, and 9 is the next to
    // give out.
    state.shown = SlideshowTurn{7, {QStringLiteral("/p/a.jpg"), QStringLiteral("/p/b.png")},
                                QStringLiteral("/d/d.png")};
    state.past = {SlideshowTurn{6, {QStringLiteral("/p/c.png")}, {}}};
    state.coming = {SlideshowTurn{8, {QStringLiteral("/p/b.png")}, {}}};
    state.nextTurnId = 9;
    // Too large for 32 bits, so the round trip fails if the value is narrowed on its way through
    // the file. The asked time below differs from it, which shows up a mix-up of the two fields.
    state.nextChangeMs = 1798761600000;
    state.askedChangeMs = 1798761500000;
    // The path is the key, so a non-ASCII one has to survive as a JSON name too, and the second
    // entry checks that a negative value comes back.
    state.passedOver = {{QStringLiteral("/p/broken ü.png"), 1798761400123},
                        {QStringLiteral("/p/gone.jpg"), -1}};
    return state;
}

}  // namespace

// Lets a Failure travel in a QVariant, which addColumn<Failure>() and QFETCH in codesWorded()
// need. The macro specialises a Qt template and so has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Failure)

class TestCliSlideshow : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls a slot named like a test plus "_data" first, then runs the test once for each
    // row. The column names are looked up as strings by QFETCH, so they must match its variable
    // names.
    void durations_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("seconds");  // -1: refused
        QTest::newRow("seconds") << "90s" << qint64(90);
        QTest::newRow("minutes") << "15m" << qint64(900);
        QTest::newRow("hours") << "2h" << qint64(7200);
        QTest::newRow("days") << "1d" << qint64(86400);
        QTest::newRow("bare count") << "45" << qint64(45);
        // The upper limit itself is accepted: 366 * 86400 = 31622400 seconds. The 367d row below
        // is the first whole day past it.
        QTest::newRow("longest") << "366d" << qint64(366 * 86400);
        QTest::newRow("zero") << "0s" << qint64(-1);
        QTest::newRow("too long") << "367d" << qint64(-1);
        QTest::newRow("unknown unit") << "5x" << qint64(-1);
        // Whole numbers with at most one unit letter are taken; a fraction is refused, not
        // rounded.
        QTest::newRow("fraction") << "1.5h" << qint64(-1);
        QTest::newRow("negative") << "-3m" << qint64(-1);
        QTest::newRow("unit alone") << "m" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        // The digits alone exceed 32 bits. A parser that let them wrap could end up with a small,
        // acceptable number, so the row asks for a refusal.
        QTest::newRow("overflowing digits") << "99999999999h" << qint64(-1);
    }
    void durations() {
        QFETCH(QString, text);
        QFETCH(qint64, seconds);
        // An empty optional becomes -1, which cannot be mistaken for a duration because negative
        // input is refused.
        QCOMPARE(parseDuration(text).value_or(-1), seconds);
    }

    // Each row gives a starting round, what the folder holds before and after a change, and the
    // names that cannot be used. The expected list also sets how many draws are made.
    void drawing_data() {
        QTest::addColumn<QStringList>("order");  // the round under way
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("listing");
        QTest::addColumn<QStringList>("laterListing");
        QTest::addColumn<int>("changeAfter");
        QTest::addColumn<QStringList>("unusable");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("skipped");
        const QStringList abc{"a", "b", "c"};
        // Five draws from three pictures run over a round's end: a, b, c, then a, b. The 99 lies
        // beyond the last draw, so the folder stays as it is.
        QTest::newRow("a fresh show, round after round")
            << QStringList() << 0 << abc << abc << 99 << QStringList() << QStringList{"a", "b", "c", "a", "b"}
            << QStringList();
        // Position 1 in c, a, b means c is already shown. The draws give a and b to end that
        // round, and the next one takes the listing's order: a, b, c.
        QTest::newRow("the round under way is finished first")
            << QStringList{"c", "a", "b"} << 1 << abc << abc << 99 << QStringList()
            << QStringList{"a", "b", "a", "b", "c"} << QStringList();
        // Draw 0 starts a round of a and b. c is there from draw 1 on, but b still ends the old
        // round, and c first appears in the round after it.
        QTest::newRow("a new picture joins at the next round")
            << QStringList() << 0 << QStringList{"a", "b"} << abc << 1 << QStringList()
            << QStringList{"a", "b", "a", "b", "c"} << QStringList();
        // b is gone from the listing from draw 1 on, yet it is still drawn, because the round was
        // fixed when it began and the usability check accepts b here. A file that is really
        // missing has to be caught by that check, not by the listing.
        QTest::newRow("a removed picture leaves at the next round")
            << QStringList() << 0 << abc << QStringList{"a", "c"} << 1 << QStringList()
            << QStringList{"a", "b", "c", "a", "c"} << QStringList();
        // Both rounds come upon b, but the list of skipped names holds it once.
        QTest::newRow("a damaged picture is passed over, once told")
            << QStringList() << 0 << abc << abc << 99 << QStringList{"b"}
            << QStringList{"a", "c", "a", "c"} << QStringList{"b"};
        // A draw has to give up when a whole round holds nothing usable, or it would loop for
        // ever. The second draw fails as well and adds no name a second time.
        QTest::newRow("none usable: none, every one told")
            << QStringList() << 0 << abc << abc << 99 << abc << QStringList{"-", "-"} << abc;
        QTest::newRow("an empty folder: none")
            << QStringList() << 0 << QStringList() << QStringList() << 99 << QStringList()
            << QStringList{"-"} << QStringList();
        // One call crosses the round's end: b and c are refused, a new round is made from the
        // listing, and a is returned. With a single picture in the folder the same one then
        // follows itself.
        QTest::newRow("the rest of the round damaged, the next round fine")
            << QStringList{"a", "b", "c"} << 1 << QStringList{"a"} << QStringList{"a"} << 99
            << QStringList{"b", "c"} << QStringList{"a", "a"} << QStringList{"b", "c"};
    }
    void drawing() {
        QFETCH(QStringList, order);
        QFETCH(int, position);
        QFETCH(QStringList, listing);
        QFETCH(QStringList, laterListing);
        QFETCH(int, changeAfter);
        QFETCH(QStringList, unusable);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, skipped);
        PictureSequence sequence{QStringLiteral("/f"), order, position, 1};
        // One list serves all the draws of the row, which is how a name reported twice would be
        // noticed.
        QStringList told;
        const QSet<QString> bad(unusable.begin(), unusable.end());
        QCOMPARE(drawn(sequence, false, int(expected.size()), listing, laterListing, changeAfter,
                       bad, told),
                 expected);
        // The order counts too: names are told in the order the draws met them.
        QCOMPARE(told, skipped);
    }

    // Shuffled: every picture once in each round, the order of rounds differing, and a round
    // never beginning with the picture that ended the one before.
    void shuffledRounds_data() {
        // Two is the tightest case: after 0, 1 the next round may not begin with 1, so it must be
        // 0, 1 again. Within one seed the order then cannot change, and the variety has to come
        // from the seeds. One picture is left out because it must follow itself.
        QTest::addColumn<int>("pictures");
        QTest::newRow("two") << 2;
        QTest::newRow("three") << 3;
        QTest::newRow("seven") << 7;
    }
    void shuffledRounds() {
        QFETCH(int, pictures);
        QStringList listing;
        for (int i = 0; i < pictures; ++i) listing << QString::number(i);
        // Gathers the orders over all twenty seeds, since with two pictures a single seed yields
        // just one.
        QSet<QString> orders;
        for (quint32 seed = 1; seed <= 20; ++seed) {
            // An empty order at position 0 makes the first draw start a round, and the counter
            // starts at 0 so that it can be compared with the five rounds drawn.
            PictureSequence sequence{QStringLiteral("/f"), {}, 0, 0};
            QStringList told;
            const QStringList shown =
                drawn(sequence, true, pictures * 5, listing, listing, 999, {}, told, seed);
            for (int round = 0; round < 5; ++round) {
                // With three pictures, round 1 is entries 3 to 5, and entry 2 is the one that
                // ended round 0.
                QStringList one = shown.mid(round * pictures, pictures);
                // Recorded before the sort below, which would turn each round into the same
                // string.
                orders.insert(one.join(QLatin1Char(',')));
                // Round 0 has nothing before it, and its index would be -1.
                if (round > 0)
                    QVERIFY2(one.first() != shown[round * pictures - 1],
                             qPrintable(shown.join(QLatin1Char(' '))));
                // Once sorted, the round equals the listing just when each picture occurs once.
                // This relies on single-digit names: as text "10" sorts before "2", so a row of
                // more than ten pictures would need padded names.
                one.sort();
                QCOMPARE(one, listing);
            }
            QCOMPARE(sequence.round, qint64(5));
        }
        QVERIFY2(orders.size() > 1, "the shuffle always gives one order");
    }

    void unshuffledOrderIsSorted() {
        QRandomGenerator random(3);
        const QStringList names{"b.png", "A.png", "a.png", "10.jpg", "9.jpg"};
        // Without shuffling, roundOrder() hands the names back as they came, even unsorted ones.
        // The sorting is the work of folderPictureNames(), checked below.
        QCOMPARE(roundOrder(names, false, random), names);
        TempFolder folder;
        // The files hold one letter and no picture, so the listing must go by name; whether a file
        // loads is found out later, when it is drawn.
        for (const QString& name : names) writeBytes(folder.path(name), "x");
        // Neither the hidden file, despite its picture suffix, nor the subfolder may appear in the
        // listing.
        writeBytes(folder.path(".hidden.png"), "x");
        QDir(folder.root()).mkdir(QStringLiteral("sub"));
        // Digits are compared as characters, not as numbers: "1" comes before "9", so 10.jpg
        // precedes 9.jpg.
        QCOMPARE(folderPictureNames(folder.root()),
                 (QStringList{"10.jpg", "9.jpg", "A.png", "a.png", "b.png"}));
    }

    void stateRoundTrip() {
        const SlideshowState state = fullState();
        const std::optional<SlideshowState> back = stateFromJson(stateToJson(state));
        // QVERIFY leaves the test on failure, so the lines below can use the optional without
        // checking it again.
        QVERIFY(back);
        QCOMPARE(back->pictures.folder, state.pictures.folder);
        QCOMPARE(back->pictures.order, state.pictures.order);
        QCOMPARE(back->pictures.position, 1);
        QCOMPARE(back->pictures.round, qint64(3));
        QVERIFY(back->dark);
        QCOMPARE(back->dark->folder, state.dark->folder);
        QCOMPARE(back->shuffle, true);
        QCOMPARE(back->intervalSeconds, qint64(90));
        QCOMPARE(back->recipeArguments, state.recipeArguments);
        QCOMPARE(back->picturesPerTurn, 2);
        QCOMPARE(back->timer, true);
        QCOMPARE(back->shown, state.shown);
        QCOMPARE(back->past, state.past);
        QCOMPARE(back->coming, state.coming);
        QCOMPARE(back->nextTurnId, qint64(9));
        QCOMPARE(back->nextChangeMs, state.nextChangeMs);
        QCOMPARE(back->askedChangeMs, state.askedChangeMs);
        QCOMPARE(back->passedOver, state.passedOver);
    }

    // A picture passed over stays so while its file is as it was; once replaced, mended or
    // back, it is tried again.
    void passedOverUntilChanged() {
        const TempFolder folder;
        const QString broken = folder.path("broken.png"), gone = folder.path("gone.png"),
                      kept = folder.path("kept.png");
        writeBytes(broken, "not a picture");
        writeBytes(kept, "not a picture either");
        SlideshowState state;
        // gone.png does not exist yet and is remembered all the same; its absence is the condition
        // it is later compared against.
        rememberPassedOver(state, {broken, gone, kept});
        QCOMPARE(stillPassedOver(state), (QSet<QString>{broken, gone, kept}));
        // Mended (a new modification time), and the missing one back.
        QFile mended(broken);
        // ReadWrite opens without truncating, so the content stays the same and the modification
        // time alone tells that the file changed.
        QVERIFY(mended.open(QIODevice::ReadWrite));
        // A minute ahead makes the time differ from the remembered one even where the file system
        // keeps coarse times; the test takes no noticeable time itself.
        QVERIFY(mended.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                   QFileDevice::FileModificationTime));
        mended.close();
        writeBytes(gone, "here again");
        QCOMPARE(stillPassedOver(state), QSet<QString>{kept});
        // The call above also drops the changed files from the state, so they do not come back as
        // passed over when the state is next saved.
        QCOMPARE(state.passedOver.keys(), QStringList{kept});
    }

    void foreignStatesRefused_data() {
        QTest::addColumn<QByteArray>("json");
        // The rows below change one thing each in this valid text. If the writer's spacing
        // changed, a replace would find nothing, the state would stay valid and the row would
        // fail, not pass unnoticed.
        const QByteArray good = stateToJson(fullState());
        QTest::newRow("not JSON") << QByteArray("{\"version\": 1,");
        QTest::newRow("an array") << QByteArray("[1]");
        QTest::newRow("another version") << QByteArray(good).replace("\"version\": 1", "\"version\": 2");
        SlideshowState noFolder = fullState();
        noFolder.pictures.folder.clear();
        QTest::newRow("no folder") << stateToJson(noFolder);
        // The order has two names, so 3 lies past its end. Position 2 is allowed and means the
        // round is used up, as stateFileWrittenWhole() relies on.
        QTest::newRow("a position past the order")
            << QByteArray(good).replace("\"position\": 1", "\"position\": 3");
        QTest::newRow("no interval") << QByteArray(good).replace("\"interval\": 90", "\"interval\": 0");
    }
    void foreignStatesRefused() {
        QFETCH(QByteArray, json);
        QVERIFY(!stateFromJson(json));
    }

    void stateFileWrittenWhole() {
        TempFolder folder;
        const QString file = folder.path("slideshow.json");
        // A file that does not exist is no error: the result is ok and its optional is empty. This
        // keeps "no slideshow" apart from a file that cannot be understood.
        const Result<std::optional<SlideshowState>> none = readSlideshowState(file);
        QVERIFY(none.ok());
        QVERIFY(!none.value);
        SlideshowState state = fullState();
        QVERIFY(writeSlideshowState(state, file).ok());
        // The second write has to replace an existing file, and the changed position shows which
        // of the two is read back.
        state.pictures.position = 2;
        QVERIFY(writeSlideshowState(state, file).ok());
        const Result<std::optional<SlideshowState>> read = readSlideshowState(file);
        QVERIFY(read.ok() && read.value);
        QCOMPARE(read.value->pictures.position, 2);
        // Nothing beside it: the temporary file took the old one's place.
        QCOMPARE(QDir(folder.root()).entryList(QDir::Files | QDir::Hidden), QStringList{"slideshow.json"});

        // Content that is no state gives an error naming the file, not the empty result of a
        // missing one.
        writeBytes(file, "not a state");
        const Result<std::optional<SlideshowState>> foreign = readSlideshowState(file);
        QVERIFY(foreign.error.is(SlideshowError::StateUnreadable));
        QCOMPARE(foreign.error.path, file);

        // The parent folder does not exist. The write must report that with its cause and leave
        // nothing behind, so it does not create the folder for an explicitly given path.
        const QString nowhere = folder.path("missing/slideshow.json");
        const Status unwritten = writeSlideshowState(state, nowhere);
        QVERIFY(unwritten.error.is(SlideshowError::StateNotWritten));
        QVERIFY(unwritten.error.cause);
        QVERIFY(!QFile::exists(nowhere));
    }

    void stateFolderFollowsXdg_data() {
        QTest::addColumn<QByteArray>("stateHome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("XDG_STATE_HOME") << QByteArray("/srv/state") << "/srv/state/ordelux";
        // The XDG base directory rules call for absolute paths, so a relative value counts as none
        // and the default under the home folder is used.
        QTest::newRow("relative: ignored")
            << QByteArray("state") << QDir::homePath() + "/.local/state/ordelux";
        QTest::newRow("unset") << QByteArray() << QDir::homePath() + "/.local/state/ordelux";
    }
    void stateFolderFollowsXdg() {
        QFETCH(QByteArray, stateHome);
        QFETCH(QString, expected);
        const QByteArray before = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", stateHome);
        const QString folder = slideshowStateFolder();
        const QString file = slideshowStateFile();
        // Put back before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the changed variable to the tests that follow.
        qputenv("XDG_STATE_HOME", before);
        QCOMPARE(folder, expected);
        QCOMPARE(file, expected + QStringLiteral("/slideshow.json"));
    }

    void systemdQuoting_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "/usr/bin/ordelux-cli" << "\"/usr/bin/ordelux-cli\"";
        QTest::newRow("a space") << "/opt/my tools/ordelux-cli" << "\"/opt/my tools/ordelux-cli\"";
        // Inside double quotes a double quote needs a backslash, while a single quote is plain
        // text and stays as it is.
        QTest::newRow("quotes") << "/a\"b'c" << "\"/a\\\"b'c\"";
        QTest::newRow("a backslash") << "/a\\b" << "\"/a\\\\b\"";
        // systemd expands % specifiers and $ variables in ExecStart even inside quotes. Doubling
        // the sign keeps it literal, so /%h/x is written /%%h/x.
        QTest::newRow("a specifier") << "/%h/x" << "\"/%%h/x\"";
        QTest::newRow("a variable") << "/$HOME/${X}" << "\"/$$HOME/$${X}\"";
        // A raw line break would end the ExecStart line in the middle of the path, so it is
        // written as backslash and n.
        QTest::newRow("a line break") << "/a\nb" << "\"/a\\nb\"";
    }
    void systemdQuoting() {
        QFETCH(QString, argument);
        QFETCH(QString, quoted);
        QCOMPARE(systemdQuoted(argument), quoted);
        // The line breaks around the text demand a whole line: nothing may stand before ExecStart
        // or follow the tick arguments.
        QVERIFY(slideshowServiceUnit(argument).contains(
            QStringLiteral("\nExecStart=") + quoted + QStringLiteral(" --slideshow tick\n")));
    }

    void timerUnit() {
        const QString unit = slideshowTimerUnit(900);
        // OnActiveSec sets the first run, counted from the timer's start, and OnUnitActiveSec the
        // repeats, counted from the service's last start. Without the second line the show would
        // change once and stop.
        QVERIFY(unit.contains(QStringLiteral("\n[Timer]\nOnActiveSec=900s\nOnUnitActiveSec=900s\n")));
        QVERIFY(unit.contains(QStringLiteral("\n[Install]\nWantedBy=timers.target\n")));
    }

    void options_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<QStringList>("recipe");
        using C = SlideshowCommand;
        // No --every is given, so the interval is the default of 1800 seconds; the rows for the
        // other commands carry the same default.
        QTest::newRow("a folder, the default interval")
            << QStringList{"--slideshow", "Pictures"} << int(C::Start) << "Pictures" << qint64(1800)
            << QStringList();
        // The recipe comes out in the parser's own order, --size before --background here, not in
        // the order typed. The slideshow's own options, --every, --shuffle and --foreground, are
        // left out of it, since an --apply run would refuse them.
        QTest::newRow("the recipe kept as given")
            << QStringList{"--slideshow", "P", "--every", "2h", "--fill", "--background", "blur",
                           "--size", "screens", "--format", "png", "--shuffle", "--foreground"}
            << int(C::Start) << "P" << qint64(7200)
            << QStringList{"--fill", "--size", "screens", "--background", "blur", "--format", "png"};
        QTest::newRow("status") << QStringList{"--slideshow", "status"} << int(C::Status) << ""
                                << qint64(1800) << QStringList();
        QTest::newRow("stop") << QStringList{"--slideshow", "stop"} << int(C::Stop) << ""
                              << qint64(1800) << QStringList();
        // "status" and "stop" are taken as commands, so a folder of that name has to be written as
        // a path.
        QTest::newRow("a folder named stop") << QStringList{"--slideshow", "./stop"} << int(C::Start)
                                             << "./stop" << qint64(1800) << QStringList();
        QTest::newRow("next") << QStringList{"--next"} << int(C::Next) << "" << qint64(1800)
                              << QStringList();
        QTest::newRow("previous") << QStringList{"--previous"} << int(C::Previous) << ""
                                  << qint64(1800) << QStringList();
    }
    void options() {
        QFETCH(QStringList, arguments);
        QFETCH(int, command);
        QFETCH(QString, folder);
        QFETCH(qint64, interval);
        QFETCH(QStringList, recipe);
        const Result<CliOptions> parsed = parseCliArguments(arguments);
        QVERIFY2(parsed.ok(), qPrintable(failureWords(parsed.error)));
        // Compared as int because the column holds an int, which spares the enum a metatype
        // declaration.
        QCOMPARE(int(parsed.value.slideshow.command), command);
        QCOMPARE(parsed.value.slideshow.folder, folder);
        QCOMPARE(parsed.value.slideshow.intervalSeconds, interval);
        QCOMPARE(parsed.value.slideshow.recipeArguments, recipe);
        // Every turn is an --apply run of these options.
        const Result<CliOptions> turn = parseCliArguments(recipe + QStringList{"--apply", "x.png"});
        // Checks that the recipe can be parsed again by itself, so a slideshow accepted at its
        // start does not fail at each turn over its options.
        QVERIFY2(turn.ok(), qPrintable(failureWords(turn.error)));
    }

    void optionsRefused_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("words");
        QTest::newRow("a bad interval") << QStringList{"--slideshow", "P", "--every", "5x"}
                                        << "--every takes a time such as 90s, 15m or 2h (1s to 366d), not 5x";
        QTest::newRow("--shuffle alone") << QStringList{"--shuffle", "a.png", "-o", "b.bmp"}
                                         << "--every, --shuffle and --foreground go with --slideshow FOLDER";
        QTest::newRow("--every with --next") << QStringList{"--next", "--every", "2s"}
                                             << "--every, --shuffle and --foreground go with --slideshow FOLDER";
        // This row and the next share one message: a picture given and --apply given are refused
        // by the same rule.
        QTest::newRow("pictures too") << QStringList{"--slideshow", "P", "a.png"}
                                      << "a slideshow takes its pictures from its folder: give no "
                                         "pictures, -o, --apply, --overwrite or --skip-existing";
        QTest::newRow("--apply too") << QStringList{"--slideshow", "P", "--apply"}
                                     << "a slideshow takes its pictures from its folder: give no "
                                        "pictures, -o, --apply, --overwrite or --skip-existing";
        QTest::newRow("two commands") << QStringList{"--next", "--previous"}
                                      << "give one of --slideshow, --next, --previous";
        QTest::newRow("--dark alone") << QStringList{"a.png", "-o", "b.bmp", "--dark", "d.png"}
                                      << "--dark goes with --apply or --slideshow FOLDER";
        // A mistake in the recipe is reported when the slideshow is asked for, in the recipe
        // option's own words, not at the first turn.
        QTest::newRow("a bad recipe") << QStringList{"--slideshow", "P", "--preset", "9"}
                                      << "--preset takes 1 to 8, not 9";
    }
    void optionsRefused() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, words);
        const Result<CliOptions> parsed = parseCliArguments(arguments);
        QVERIFY(!parsed.ok());
        QCOMPARE(failureWords(parsed.error), words);
    }

    // --dark means a picture with --apply and a folder with --slideshow, and the parser stores the
    // two in different fields. The last check makes sure a folder does not end up in the picture's
    // field as well.
    void darkWithApply() {
        const Result<CliOptions> parsed =
            parseCliArguments({"a.png", "--apply", "--dark", "d.png"});
        QVERIFY(parsed.ok());
        QCOMPARE(parsed.value.dark, QStringLiteral("d.png"));
        const Result<CliOptions> show = parseCliArguments({"--slideshow", "L", "--dark", "D"});
        QVERIFY(show.ok());
        QCOMPARE(show.value.slideshow.darkFolder, QStringLiteral("D"));
        QVERIFY(show.value.dark.isEmpty());
    }

    void codesWorded_data() {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("words");
        // Builds a failure as the slideshow would report it. What `detail` holds depends on the
        // code: systemctl's message for NoUserManager, the desktop's name for NoDarkStyle.
        const auto at = [](SlideshowError e, const QString& path, const QString& detail = {}) {
            Failure f(e);
            f.path = path;
            f.detail = detail;
            return f;
        };
        QTest::newRow("no pictures") << at(SlideshowError::NoPictures, "/p")
                                     << "the folder /p holds no pictures";
        QTest::newRow("none left") << at(SlideshowError::NoPicturesLeft, "/p")
                                   << "no picture of the folder /p loads: each is missing or damaged";
        QTest::newRow("running") << at(SlideshowError::AlreadyRunning, "/p")
                                 << "a slideshow of /p is running already; end it first with "
                                    "ordelux-cli --slideshow stop";
        QTest::newRow("no manager")
            << at(SlideshowError::NoUserManager, {}, "Failed to connect to bus")
            << "systemctl --user reaches no user manager here (Failed to connect to bus); run the "
               "slideshow in the foreground instead, from an autostart entry or the compositor's "
               "exec line: ordelux-cli --slideshow FOLDER --foreground";
        QTest::newRow("no dark style") << at(SlideshowError::NoDarkStyle, {}, "sway")
                                       << "sway has no wallpaper of its own for the dark style";
        Failure unwritten = at(SlideshowError::StateNotWritten, "/s/slideshow.json");
        // The cause's words follow the colon. The expected text calls failureWords() for them, so
        // the row checks how the two are joined and does not depend on how SaveError is worded.
        unwritten = std::move(unwritten).because(SaveError::NotOrdinary);
        QTest::newRow("state not written")
            << unwritten
            << "cannot write /s/slideshow.json: " + failureWords(Failure(SaveError::NotOrdinary));
    }
    void codesWorded() {
        QFETCH(Failure, failure);
        QFETCH(QString, words);
        QCOMPARE(failureWords(failure), words);
    }

    // Every code has words (two of them the same: a file not written, and why).
    void everyCodeWorded() {
        QSet<QString> seen;
        // Entered beforehand so that a code other than the two file ones is caught if it yields
        // this bare text.
        seen.insert(QStringLiteral("cannot write /x: "));
        // Walks the enum by number, so NoPictures must stay first, TurnNotShown last, and the
        // values between them without gaps. A code added after TurnNotShown is not covered until
        // this bound moves.
        for (int code = int(SlideshowError::NoPictures); code <= int(SlideshowError::TurnNotShown);
             ++code) {
            Failure failure{SlideshowError(code)};
            // The same path for all codes, so two texts can differ through their wording alone.
            failure.path = QStringLiteral("/x");
            const QString words = failureWords(failure);
            QVERIFY2(!words.isEmpty(), qPrintable(QString::number(code)));
            const bool fileNotWritten = failure.is(SlideshowError::UnitsNotWritten) ||
                                        failure.is(SlideshowError::StateNotWritten);
            QVERIFY2(fileNotWritten || !seen.contains(words), qPrintable(words));
            seen.insert(words);
        }
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc file included after it holds the
// meta-object code for the Q_OBJECT class, which is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestCliSlideshow)
#include "tst_cli_slideshow.moc"
