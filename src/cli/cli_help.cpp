// The help of ordelux-cli: every option with its description, grouped by step of the work (the
// parser takes its options from the same table), and the help text laid out from them.
#include "cli/cli_help.h"

#include <algorithm>

#include "cli/cli_words.h"

namespace ordelux {

namespace {

// An option given no valueName becomes a plain flag, since QCommandLineOption expects a value only
// when its value name is not empty. The names keep their order here, so in the help the short one
// listed first also comes first.
QCommandLineOption option(const QStringList& names, const QString& description,
                          const QString& valueName = {}) {
    return valueName.isEmpty() ? QCommandLineOption(names, description)
                               : QCommandLineOption(names, description, valueName);
}

// A text of the table in the user's language (the table holds the English, for the parser).
QString words(const QString& english) { return CliWords::tr(english.toUtf8().constData()); }

// The columns a terminal gives the character: two for the wide ones of East Asian scripts.
int columns(QChar c) {
    // This is one UTF-16 unit, not a whole character. A character outside the basic plane arrives
    // as two surrogates, which fall in none of the ranges below, so its halves count one column
    // each and two together.
    const char16_t u = c.unicode();
    // Both ends of each range are included. The second one holds kana and kanji: あ is 0x3042 and
    // counts two. The range ending at 0xff60 stops just before the halfwidth forms, which take one
    // column like Latin letters.
    const bool wide = (u >= 0x1100 && u <= 0x115f) || (u >= 0x2e80 && u <= 0xa4cf) ||
                      (u >= 0xac00 && u <= 0xd7a3) || (u >= 0xf900 && u <= 0xfaff) ||
                      (u >= 0xfe30 && u <= 0xfe4f) || (u >= 0xff00 && u <= 0xff60) ||
                      (u >= 0xffe0 && u <= 0xffe6);
    return wide ? 2 : 1;
}

// Sums the widths of the single characters, so "幅a" gives 3 and an empty text 0. The help's layout
// must measure with this and not with size(), or Japanese lines would run past the width.
int columns(const QString& text) {
    int width = 0;
    for (const QChar c : text) width += columns(c);
    return width;
}

// Punctuation that never begins a line, and brackets that never end one.
bool staysAfter(QChar c) { return QStringLiteral("、。，．）」』！？：；・ー").contains(c); }
// Asked about the last character of the piece before, not about the new one: whatever follows such
// a bracket joins its piece, even another wide character.
bool staysBefore(QChar c) { return QStringLiteral("（「『").contains(c); }

// The pieces a line may break between: the words of English, and each wide character of
// Japanese with the punctuation that clings to it. Japanese runs on without spaces: a piece says
// whether a space stood before it.
struct Piece {
    // Never empty: linePieces starts a piece with one character and only adds to it, which is what
    // lets it call back() on the last piece.
    QString text;
    // Tells the layout to put the space back when the piece stays on the same line; at a break the
    // space is dropped in favour of the indent.
    bool spaced = false;
};

// Goes through the text once, each character either joining the last piece or starting a new one.
// "壁紙を、PNG で" gives 壁, 紙, を、, PNG and で, of which only the last is marked as spaced.
QList<Piece> linePieces(const QString& text) {
    QList<Piece> pieces;
    // Set by a space and read at the next other character. A run of spaces therefore counts as
    // one, and spaces at the end of the text vanish.
    bool space = false;
    for (const QChar c : text) {
        if (c == QLatin1Char(' ')) {
            space = true;
            continue;
        }
        const bool wide = columns(c) == 2;
        // A space forces a new piece whatever stands on either side of it. The test for an empty
        // list must come first too, as the other branch looks at the last piece.
        if (pieces.isEmpty() || space) {
            pieces.append({QString(c), space});
        } else {
            const QChar before = pieces.last().text.back();
            // Three cases join the piece: closing punctuation, anything after an opening bracket,
            // and a narrow character after a narrow one, which holds English words together. Where
            // narrow meets wide a new piece starts, so a line may break between "PNG" and a kana
            // without any space.
            if ((wide && staysAfter(c)) || staysBefore(before) || (!wide && columns(before) == 1))
                pieces.last().text += c;
            else
                pieces.append({QString(c), false});
        }
        // Cleared only after a character was placed; the continue above skips this line, so the
        // flag lasts through a run of spaces.
        space = false;
    }
    return pieces;
}

}  // namespace

// Built on the first call and kept for the life of the program, so callers may hold references
// into it. QT_TRANSLATE_NOOP only marks a text for the translation tools and leaves the English in
// place; the lookup happens in words() each time the help is laid out. Value names without the
// mark, such as "1..100", go through words() as well and come back unchanged when no translation
// exists.
const QList<OptionGroup>& optionGroups() {
    static const QList<OptionGroup> groups{
        {QT_TRANSLATE_NOOP("CliWords", "Output"),
         {option(
              {"o", "output"},
              QT_TRANSLATE_NOOP(
                  "CliWords",
                  "the wallpaper file for one picture, or a folder for several; the format follows "
                  "the extension (.bmp, .png, .jpg, .jpeg, .webp)"),
              QT_TRANSLATE_NOOP("CliWords", "PATH")),
          option({"format"},
                 QT_TRANSLATE_NOOP("CliWords",
                                   "the format where the name does not say it (default bmp)"),
                 "bmp|png|jpeg|webp"),
          option({"quality"},
                 QT_TRANSLATE_NOOP("CliWords",
                                   "JPEG or WebP quality (default 90; WebP at 100 is lossless)"),
                 "1..100"),
          option({"lossless"}, QT_TRANSLATE_NOOP("CliWords", "lossless WebP")),
          option({"overwrite"}, QT_TRANSLATE_NOOP("CliWords", "replace existing files")),
          option({"skip-existing"},
                 QT_TRANSLATE_NOOP(
                     "CliWords",
                     "leave existing files as they are and count them as done, so that a batch "
                     "that was stopped can be run again to finish the rest"))}},
        {QT_TRANSLATE_NOOP("CliWords", "Size of the frame"),
         {option({"size"},
                 QT_TRANSLATE_NOOP(
                     "CliWords",
                     "target size; screen: the primary screen of this display, in physical pixels; "
                     "screens: one wallpaper per screen, named after it (default 1024x768)"),
                 QT_TRANSLATE_NOOP("CliWords", "WxH|screen|screens")),
          option({"preset"},
                 QT_TRANSLATE_NOOP("CliWords",
                                   "one of the window's eight sizes, 640x480 to 1280x1024"),
                 "1..8"),
          option({"span"},
                 QT_TRANSLATE_NOOP(
                     "CliWords",
                     "one wallpaper over the bounding box of all screens, each screen's part made "
                     "on its own"))}},
        {QT_TRANSLATE_NOOP("CliWords", "1. Trim"),
         {option({"autocut"},
                 QT_TRANSLATE_NOOP("CliWords",
                                   "trim uniform borders, tolerance 0.25 to 100 in quarter steps"),
                 QT_TRANSLATE_NOOP("CliWords", "PERCENT"))}},
        {QT_TRANSLATE_NOOP("CliWords", "2. Scale"),
         {option({"stretch"},
                 QT_TRANSLATE_NOOP("CliWords", "scale to the target size, aspect not kept")),
          option({"fit"},
                 QT_TRANSLATE_NOOP("CliWords",
                                   "scale keeping the aspect so that the whole picture fits")),
          option({"fill"}, QT_TRANSLATE_NOOP(
                               "CliWords",
                               "scale keeping the aspect so that the picture covers the frame"))}},
        {QT_TRANSLATE_NOOP("CliWords", "3. Place"),
         {option({"place"},
                 QT_TRANSLATE_NOOP(
                     "CliWords",
                     "where the picture goes (default topleft, or center after --fit or --fill)"),
                 "topleft|center|X,Y"),
          option({"taskbar"}, QT_TRANSLATE_NOOP("CliWords", "lift the picture by N x 29 dots"),
                 "N")}},
        {QT_TRANSLATE_NOOP("CliWords", "4. Crop"),
         {option({"crop"}, QT_TRANSLATE_NOOP("CliWords", "keep only the part inside the frame"))}},
        {QT_TRANSLATE_NOOP("CliWords", "5. Compose"),
         {option({"tile"}, QT_TRANSLATE_NOOP(
                               "CliWords", "repeat the picture from its place in both directions")),
          option({"background"},
                 QT_TRANSLATE_NOOP(
                     "CliWords",
                     "what shows where the picture does not reach: #rrggbb, #rgb, an SVG colour "
                     "name, or blur (the picture itself, blurred and darkened; default black)"),
                 QT_TRANSLATE_NOOP("CliWords", "COLOR|blur"))}},
        {QT_TRANSLATE_NOOP("CliWords", "Desktop"),
         {option(
              {"apply"},
              QT_TRANSLATE_NOOP(
                  "CliWords",
                  "put the wallpaper on this desktop (made at the screen's size unless --size "
                  "says otherwise; without -o it is kept under the user's data folder); with "
                  "--size screens one picture for each screen from left to right, or one for all")),
          option({"lock-screen"},
                 QT_TRANSLATE_NOOP("CliWords", "with --apply: the lock screen's picture too")),
          option({"desktop"},
                 QT_TRANSLATE_NOOP(
                     "CliWords",
                     "the desktop to set it on, in place of the one the session names: gnome, "
                     "cinnamon, mate, xfce, kde, sway, hyprland, wlroots or x11"),
                 QT_TRANSLATE_NOOP("CliWords", "NAME"))}},
        {QT_TRANSLATE_NOOP("CliWords", "Slideshow"),
         {option({"slideshow"},
                 QT_TRANSLATE_NOOP(
                     "CliWords",
                     "show the pictures of the folder in turn on the desktop, each made for each "
                     "screen by the options above; status: what is shown and when the next "
                     "change comes; stop: end it, the last wallpaper staying up"),
                 QT_TRANSLATE_NOOP("CliWords", "FOLDER|status|stop")),
          option({"every"},
                 QT_TRANSLATE_NOOP("CliWords", "the time between changes (default 30m)"),
                 "90s|15m|2h"),
          option({"shuffle"},
                 QT_TRANSLATE_NOOP("CliWords",
                                   "a shuffled order, every picture once before any twice")),
          option({"foreground"},
                 QT_TRANSLATE_NOOP(
                     "CliWords",
                     "run the slideshow in this process (for an autostart entry or a "
                     "compositor's exec line) rather than by a systemd user timer")),
          option({"next"}, QT_TRANSLATE_NOOP("CliWords", "the slideshow's next picture now")),
          option({"previous"},
                 QT_TRANSLATE_NOOP("CliWords", "the slideshow's previous picture again")),
          option({"dark"},
                 QT_TRANSLATE_NOOP(
                     "CliWords",
                     "with --apply a picture, with --slideshow a folder, for the dark style's "
                     "own wallpaper (GNOME)"),
                 QT_TRANSLATE_NOOP("CliWords", "PICTURE|FOLDER"))}},
        {QT_TRANSLATE_NOOP("CliWords", "Running"),
         {option({"j", "jobs"},
                 QT_TRANSLATE_NOOP("CliWords",
                                   "pictures worked on at once (default: the number of cores)"),
                 "N"),
          option({"q", "quiet"}, QT_TRANSLATE_NOOP("CliWords", "no progress and no warnings")),
          option({"h", "help"}, QT_TRANSLATE_NOOP("CliWords", "this text")),
          option({"version"}, QT_TRANSLATE_NOOP("CliWords", "the version"))}},
    };
    return groups;
}

// Decides by length alone: "o" becomes "-o" and "output" becomes "--output".
QString dashed(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

namespace {

// The edits (a letter put in, left out or changed) from one word to the other.
qsizetype editDistance(const QString& from, const QString& to) {
    // Two rows of the usual edit distance table are enough. While row i is filled, above[j] holds
    // the edits that turn the first i - 1 letters of `from` into the first j letters of `to`.
    QList<qsizetype> above(to.size() + 1), row(to.size() + 1);
    // From no letters at all, reaching the first j letters takes j insertions.
    for (qsizetype j = 0; j <= to.size(); ++j) above[j] = j;
    for (qsizetype i = 1; i <= from.size(); ++i) {
        // The other edge of the table: getting from i letters to none takes i removals.
        row[0] = i;
        // The cheapest of leaving out a letter of `from`, putting in one of `to`, or going on
        // diagonally, which is free when the letters agree. "sise" is one edit from "size", while
        // two neighbouring letters swapped, as in "isze", cost two.
        for (qsizetype j = 1; j <= to.size(); ++j)
            row[j] = std::min({above[j] + 1, row[j - 1] + 1,
                               above[j - 1] + (from[i - 1] == to[j - 1] ? 0 : 1)});
        // The finished row becomes the one above, and the old one is overwritten in full on the
        // next turn.
        std::swap(above, row);
    }
    // The last row was swapped into `above`, so the result is there and not in `row`. With an
    // empty `from` the loop never runs and this is the length of `to`.
    return above[to.size()];
}

}  // namespace

// Tries the typed text as the beginning of a name first, and counts edits only when that does not
// settle on a single one. Both comparisons heed upper and lower case, and the result is a name as
// the table spells it.
std::optional<QString> nearestOptionName(const QString& typed) {
    // One letter is a short option, and every other one is near it: no guess.
    if (typed.size() < 2) return std::nullopt;
    // One-letter names are left out, as almost any short text would lie within two edits of them.
    QStringList longNames;
    for (const OptionGroup& group : optionGroups())
        for (const QCommandLineOption& o : group.options)
            for (const QString& name : o.names())
                if (name.size() > 1) longNames << name;
    // Beginnings need a pass of their own because the edit limit would miss them: "over" is five
    // letters short of "overwrite", the only name it begins.
    QStringList startingSo;
    for (const QString& name : longNames)
        if (name.startsWith(typed)) startingSo << name;
    // Several matches are not refused here but go on to the edit count: "fi" begins both "fit" and
    // "fill", and is then settled as "fit", one edit away.
    if (startingSo.size() == 1) return startingSo[0];
    // The nearest within two edits, when no other is as near; never a word changed whole.
    constexpr qsizetype kNear = 2;
    // `best` starts one above the limit, so the first name within two edits counts as an
    // improvement and cannot be taken for a tie.
    std::optional<QString> nearest;
    qsizetype best = kNear + 1;
    bool tied = false;
    for (const QString& name : longNames) {
        const qsizetype distance = editDistance(typed, name);
        // The second test rejects a match that costs as many edits as letters were typed, as "fi"
        // to "fill" does with two for two. Names as near as the best so far pass, so that a tie is
        // noticed.
        if (distance > kNear || distance >= typed.size() || distance > best) continue;
        // Must be set before `best` is lowered. A strictly nearer name clears an earlier tie, and
        // an equally near one sets it.
        tied = distance == best;
        if (distance < best) {
            best = distance;
            nearest = name;
        }
    }
    // "tize" is one edit from both "size" and "tile", so no name is suggested.
    if (!nearest || tied) return std::nullopt;
    return nearest;
}

// Lays out three parts: the usage lines, then each group of the table with its options in table
// order, then the notes on steps and exit status. Each text is translated before it is measured,
// because the breaks depend on the width of the words actually shown.
QString cliUsage() {
    QString text = CliWords::tr(
        "usage: ordelux-cli [options] PICTURE... -o OUTPUT\n"
        "       ordelux-cli [options] PICTURE --apply\n"
        "       ordelux-cli [options] --slideshow FOLDER [--every 30m] [--shuffle]\n"
        "Makes a wallpaper of an exact screen size from each picture (GIF, BMP, JPEG, PNG, "
        "WebP, HEIC/HEIF, AVIF, JPEG XL, TIFF).\n");
    for (const OptionGroup& group : optionGroups()) {
        text += QLatin1Char('\n') + words(group.title) + QStringLiteral(":\n");
        for (const QCommandLineOption& o : group.options) {
            QStringList names;
            for (const QString& name : o.names()) names << dashed(name);
            // For the output option in English this gives "  -o, --output PATH", 19 columns wide.
            QString line = QStringLiteral("  ") + names.join(QStringLiteral(", "));
            if (!o.valueName().isEmpty()) line += QLatin1Char(' ') + words(o.valueName());
            // Descriptions in a column of their own, wrapped within the line's width as a
            // terminal shows it: a kana or kanji takes two columns, and Japanese breaks
            // between any two of them.
            constexpr int kColumn = 30;
            // Descriptions start after 30 columns, which leaves 68 of the 98 for their text.
            constexpr int kWidth = 98;
            // A heading too wide for its column gets a line to itself: "  --slideshow
            // FOLDER|status|stop" takes 32 columns, so its description starts on the next line.
            if (columns(line) >= kColumn) {
                text += line + QLatin1Char('\n');
                line.clear();
            }
            // Pads to 29 columns, not 30, because the first piece brings a space of its own. A
            // heading of 19 columns gets 10 spaces here, and a cleared line gets all 29.
            line += QString(std::max(0, kColumn - 1 - columns(line)), QLatin1Char(' '));
            // Follows the columns of `line` from here on, so whatever is added to one must be
            // added to the other.
            int width = kColumn - 1;
            bool lineStart = true;
            for (const Piece& piece : linePieces(words(o.description()))) {
                const int gap = lineStart || piece.spaced ? 1 : 0;
                // At width 90 a spaced piece of 7 columns still fits, making exactly 98, and one
                // of 8 moves down. A piece that begins a line is placed even if it is too wide,
                // since breaking before it would only leave a line with no description text.
                if (!lineStart && width + gap + columns(piece.text) > kWidth) {
                    text += line + QLatin1Char('\n');
                    line = QString(kColumn - 1, QLatin1Char(' '));
                    width = kColumn - 1;
                    lineStart = true;
                }
                // At the start of a line the space completes the indent, so a Japanese piece gets
                // one there although none stood before it in the text.
                if (lineStart || piece.spaced) line += QLatin1Char(' ');
                line += piece.text;
                // The space is worked out again instead of taken from `gap`, which dates from
                // before a possible break: an unspaced piece that moved to a new line had a gap of
                // 0 but was written with a space.
                width += (lineStart || piece.spaced ? 1 : 0) + columns(piece.text);
                lineStart = false;
            }
            // Writes out the line still being filled; the loop only writes those it had to break.
            text += line + QLatin1Char('\n');
        }
    }
    text += QLatin1Char('\n') +
            CliWords::tr(
                "Steps run in this order: autocut, stretch/fit/fill, place, taskbar, crop, "
                "compose.\n"
                "Exit status: 0 all written (and applied), 1 some failed, 2 a usage error.\n");
    return text;
}

}  // namespace ordelux
