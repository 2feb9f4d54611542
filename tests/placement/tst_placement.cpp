// Presets, the centring rule, the key map and one pass of the keyboard adjustment.
#include <limits>

#include "placement/key_adjustment.h"
#include "placement/presets.h"
#include "placement/quick_placement.h"
#include "test_support.h"

using namespace ordelux;

// The "keys" column of onePass_data and its QFETCH pass KeyTable through Qt's meta-type system,
// and this declaration gives the type its entry there. The macro specialises a Qt template, so it
// has to stay outside the namespaces.
Q_DECLARE_METATYPE(KeyTable)

namespace {
// Starts from an all-zero table and writes 1 at each code listed, so an empty list gives a table
// with no key down and a repeated code changes nothing. The index is not checked: a code must lie
// inside the table, and a negative one would become a huge unsigned index.
KeyTable keysDown(std::initializer_list<int> codes) {
    KeyTable keys{};
    for (int code : codes) keys[std::size_t(code)] = 1;
    return keys;
}
}  // namespace

// Qt Test runs each slot ending in _data first, then calls the slot of the same name once per row.
// The names and types given to QFETCH and QTEST must therefore match the addColumn calls. Tests
// that need a WorkState or a key table build their own, so no row or test depends on what ran
// before it.
class TestPlacement : public QObject {
    Q_OBJECT
  private slots:
    void presets_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // Captions are compared character by character and use full-width digits, so a caption
        // with ASCII digits would fail.
        QTest::newRow("1") << 1 << "６４０×４８０" << 640 << 480;
        QTest::newRow("2") << 2 << "８００×６００" << 800 << 600;
        // An exact 4:3 shape would give 920 * 3 / 4 = 690, so this row catches a height computed
        // from the ratio.
        QTest::newRow("3, 688 not 690") << 3 << "９２０×６８８" << 920 << 688;
        QTest::newRow("4") << 4 << "９６０×７２０" << 960 << 720;
        QTest::newRow("5") << 5 << "１０２４×７６８" << 1024 << 768;
        QTest::newRow("6") << 6 << "１１５２×８６４" << 1152 << 864;
        QTest::newRow("7") << 7 << "１２８０×９６０" << 1280 << 960;
        QTest::newRow("8") << 8 << "１２８０×１０２４" << 1280 << 1024;
    }
    void presets() {
        QFETCH(int, position);
        QFETCH(QString, caption);
        QFETCH(int, width);
        QFETCH(int, height);
        const auto preset = presetAt(position);
        // QVERIFY returns from the test on failure, so the optional is not read below when it is
        // empty.
        QVERIFY(preset.has_value());
        QCOMPARE(preset->caption, caption);
        QCOMPARE(preset->scr_w, width);
        QCOMPARE(preset->scr_h, height);
    }
    // Positions count from 1, so 0 and 9 are the nearest misses on either side; both give an empty
    // optional instead of the closest preset.
    void noPresetOutsideTheRange() {
        QVERIFY(!presetAt(0).has_value());
        QVERIFY(!presetAt(9).has_value());
    }

    void centring_data() {
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("picture");
        QTest::addColumn<int>("offset");
        // The offset is half of frame minus picture, rounded down: 1024 - 923 = 101 gives 50.
        QTest::newRow("923 in 1024") << 1024 << 923 << 50;
        // Rounding down matters once the picture is larger than the frame: 1024 - 1125 = -101
        // gives -51, where plain integer division would stop at -50.
        QTest::newRow("1125 in 1024") << 1024 << 1125 << -51;
        QTest::newRow("same size") << 768 << 768 << 0;
        QTest::newRow("difference -361") << 0 << 361 << -181;
        QTest::newRow("801 in 640") << 640 << 801 << -81;
        // The difference is -4294967295, which needs more than 32 bits. Its half, -2147483647.5,
        // rounds down to exactly the least int, so only the subtraction needs the wider type and
        // the result still fits.
        QTest::newRow("difference beyond 32 bits")
            << std::numeric_limits<int>::min() << std::numeric_limits<int>::max()
            << std::numeric_limits<int>::min();
    }
    void centring() {
        QFETCH(int, frame);
        QFETCH(int, picture);
        QFETCH(int, offset);
        QCOMPARE(centredOffset(frame, picture), offset);
    }

    void quickPlacements() {
        WorkState state;
        state.scr_w = 1024;
        state.scr_h = 768;
        state.img_w = 1125;
        state.img_h = 869;
        // Called twice to show that the lift adds to the current offset: two lifts of 29 take
        // pos_y from 0 to -58, and pos_x is untouched.
        liftForTaskbar(state);
        liftForTaskbar(state);
        QCOMPARE(state.pos_y, -58);
        QCOMPARE(state.pos_x, 0);
        // Centring replaces the offsets instead of adding to them, so nothing of the -58 remains.
        // Both axes differ by -101 here (1024 - 1125 and 768 - 869), hence -51 twice.
        placeCentre(state);
        QCOMPARE(state.pos_x, -51);
        QCOMPARE(state.pos_y, -51);
        placeTopLeft(state);
        QCOMPARE(state.pos_x, 0);
        QCOMPARE(state.pos_y, 0);
    }
    void taskbarLiftStopsAtTheEnd() {
        WorkState state;
        // Less room than one lift needs, so a plain subtraction would overflow; the offset has to
        // stop at the least value.
        state.pos_y = std::numeric_limits<std::int32_t>::min() + 10;
        liftForTaskbar(state);
        QCOMPARE(state.pos_y, std::numeric_limits<std::int32_t>::min());
    }

    void keyMap_data() {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<int>("code");
        QTest::newRow("Return") << int(Qt::Key_Return) << false << 13;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true << 13;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false << 27;
        QTest::newRow("Home") << int(Qt::Key_Home) << false << 36;
        QTest::newRow("Left") << int(Qt::Key_Left) << false << 37;
        QTest::newRow("Up") << int(Qt::Key_Up) << false << 38;
        QTest::newRow("Right") << int(Qt::Key_Right) << false << 39;
        QTest::newRow("Down") << int(Qt::Key_Down) << false << 40;
        // Keypad digits map to 96 plus the digit, so 3 gives 99 and 9 gives 105. The same Qt key
        // without the keypad flag gives the character code instead, 51 for 3.
        QTest::newRow("keypad 0") << int(Qt::Key_0) << true << 96;
        QTest::newRow("keypad 3") << int(Qt::Key_3) << true << 99;
        QTest::newRow("keypad 9") << int(Qt::Key_9) << true << 105;
        QTest::newRow("main 3 is not the keypad") << int(Qt::Key_3) << false << 51;
        // A key without a mapping gives -1, which is no valid table index.
        QTest::newRow("unknown") << int(Qt::Key_Launch0) << false << -1;
    }
    void keyMap() {
        QFETCH(int, qtKey);
        QFETCH(bool, keypad);
        QFETCH(int, code);
        QCOMPARE(virtualKeyOf(qtKey, keypad), code);
    }

    // Keys as X11 and Wayland deliver them: the keysym says what the number pad sent.
    void keyMapFromPlatform_data() {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<uint>("nativeVirtualKey");
        QTest::addColumn<int>("code");
        const int keypad = int(Qt::KeypadModifier);
        QTest::newRow("X11 KP_1") << int(Qt::Key_1) << keypad << 0xffb1u << 97;
        // The keysym alone is enough to recognise the number pad: 0xffb1 is one past KP_0 at
        // 0xffb0, so the code is 96 + 1 = 97 even with no modifier set.
        QTest::newRow("Wayland KP_1 without the modifier") << int(Qt::Key_1) << 0 << 0xffb1u << 97;
        QTest::newRow("Wayland KP_0") << int(Qt::Key_0) << 0 << 0xffb0u << 96;
        QTest::newRow("Wayland KP_9") << int(Qt::Key_9) << 0 << 0xffb9u << 105;
        // With no keysym to go by, the modifier decides: 96 + 7 = 103.
        QTest::newRow("modifier alone, no keysym") << int(Qt::Key_7) << keypad << 0u << 103;
        QTest::newRow("top-row 1 (keysym 1)") << int(Qt::Key_1) << 0 << 0x31u << 49;
        QTest::newRow("top-row 0 (keysym 0)") << int(Qt::Key_0) << 0 << 0x30u << 48;
        // This keysym lies outside KP_0 to KP_9, so the Qt key decides and the keypad modifier
        // must not turn the arrow into a digit.
        QTest::newRow("NumLock off: KP_Down moves")
            << int(Qt::Key_Down) << keypad << 0xff99u << 40;
        QTest::newRow("NumLock off: KP_Home centres")
            << int(Qt::Key_Home) << keypad << 0xff95u << 36;
        QTest::newRow("KP_Enter") << int(Qt::Key_Enter) << keypad << 0xff8du << 13;
        // This row and the next guard both ends of the digit range. Offsetting from 0xffb0 without
        // a bounds check would give 96 + 13 = 109 here and 95 for KP_Divide, instead of -1.
        QTest::newRow("past KP_9: KP_Equal") << int(Qt::Key_Equal) << keypad << 0xffbdu << -1;
        QTest::newRow("before KP_0: KP_Divide")
            << int(Qt::Key_Slash) << keypad << 0xffafu << -1;
    }
    void keyMapFromPlatform() {
        QFETCH(int, qtKey);
        QFETCH(int, modifiers);
        QFETCH(uint, nativeVirtualKey);
        QFETCH(int, code);
        QCOMPARE(virtualKeyOf(qtKey, Qt::KeyboardModifiers(modifiers), nativeVirtualKey), code);
    }

    void onePass_data() {
        QTest::addColumn<KeyTable>("keys");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("leave");
        QTest::addColumn<bool>("redraw");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("colour");
        // Start: frame 1024 x 768, picture 801 x 600 at (10, 20), colour 1.
        QTest::newRow("nothing") << keysDown({}) << 1 << false << false << 10 << 20 << 1;
        QTest::newRow("right by 5") << keysDown({39}) << 5 << false << true << 15 << 20 << 1;
        QTest::newRow("up with left") << keysDown({38, 37}) << 5 << false << true << 5 << 15 << 1;
        // Both arrows act, 10 - 3 + 3 = 10, and the redraw follows from a key being down, not from
        // the offset having changed.
        QTest::newRow("left with right cancel, still redraw")
            << keysDown({37, 39}) << 3 << false << true << 10 << 20 << 1;
        QTest::newRow("down") << keysDown({40}) << 100 << false << true << 10 << 120 << 1;
        // Centres on both axes: (1024 - 801) / 2 = 111.5, rounded down to 111, and (768 - 600) / 2
        // = 84.
        QTest::newRow("home") << keysDown({36}) << 1 << false << true << 111 << 84 << 1;
        // If the arrows acted after the centring, a step of 7 would give 104 and 91.
        QTest::newRow("home wins over arrows")
            << keysDown({36, 37, 40}) << 7 << false << true << 111 << 84 << 1;
        QTest::newRow("numpad 3") << keysDown({99}) << 1 << false << true << 10 << 20 << 3;
        // Codes 98 and 102 stand for colours 2 and 6; with several digits down the largest one is
        // kept.
        QTest::newRow("numpad 2 and 6: highest wins")
            << keysDown({98, 102}) << 1 << false << true << 10 << 20 << 6;
        QTest::newRow("numpad 9") << keysDown({105}) << 1 << false << true << 10 << 20 << 9;
        // Leaving takes precedence over the rest of the pass: the arrow would have given x = 15
        // and the digit colour 3, yet position and colour keep their start values and no redraw is
        // asked for.
        QTest::newRow("escape with arrows: nothing acts")
            << keysDown({27, 39, 99}) << 5 << true << false << 10 << 20 << 1;
        QTest::newRow("enter") << keysDown({13}) << 5 << true << false << 10 << 20 << 1;
        // Code 51 is the top-row 3, which must not set a colour as keypad code 99 does.
        QTest::newRow("other keys do nothing")
            << keysDown({16, 17, 65, 51}) << 5 << false << false << 10 << 20 << 1;
    }
    void onePass() {
        QFETCH(KeyTable, keys);
        QFETCH(int, step);
        // These values are the start that the expected columns of onePass_data were worked out
        // from; changing one means recalculating the rows.
        WorkState state;
        state.scr_w = 1024;
        state.scr_h = 768;
        state.img_w = 801;
        state.img_h = 600;
        state.pos_x = 10;
        state.pos_y = 20;
        std::int32_t colour = 1;
        // The pass changes state and colour in place and returns only whether to leave and whether
        // to redraw, so all five results are checked.
        const PassOutcome outcome = adjustmentPass(keys, step, state, colour);
        QTEST(outcome.leave, "leave");
        QTEST(outcome.redraw, "redraw");
        QTEST(int(state.pos_x), "x");
        QTEST(int(state.pos_y), "y");
        QTEST(int(colour), "colour");
    }

    // The Home key must round as centredOffset does: 640 - 801 = -161 gives -81, not -80. Equal
    // heights give 0.
    void homeAtOddNegativeDifference() {
        WorkState state;
        state.scr_w = 640;
        state.scr_h = 480;
        state.img_w = 801;
        state.img_h = 480;
        std::int32_t colour = 0;
        adjustmentPass(keysDown({36}), 1, state, colour);
        QCOMPARE(state.pos_x, -81);
        QCOMPARE(state.pos_y, 0);
    }

    // Each offset has room for 2 more dots and is asked to move 100, one towards each end, so both
    // must stop at the limit instead of wrapping round.
    void offsetsStopAtTheEndsOfTheRange() {
        WorkState state;
        state.pos_x = std::numeric_limits<std::int32_t>::max() - 2;
        state.pos_y = std::numeric_limits<std::int32_t>::min() + 2;
        std::int32_t colour = 0;
        adjustmentPass(keysDown({39, 38}), 100, state, colour);
        QCOMPARE(state.pos_x, std::numeric_limits<std::int32_t>::max());
        QCOMPARE(state.pos_y, std::numeric_limits<std::int32_t>::min());
    }

    // A tap between two passes acts once; a held key acts every pass; clearing forgets both.
    void latch() {
        KeyTable key_buf{};
        KeyLatch latch;
        // Down and up both arrive before a pass, so the table already reads 0 again and only the
        // latch remembers the tap. Taking the view uses that memory up, which is why the second
        // view shows 0; a pass should take its view once.
        latch.keyDown(key_buf, 39);
        latch.keyUp(key_buf, 39);
        QCOMPARE(key_buf[39], std::uint8_t(0));
        QCOMPARE(latch.takePassView(key_buf)[39], std::uint8_t(1));
        QCOMPARE(latch.takePassView(key_buf)[39], std::uint8_t(0));

        // No keyUp follows, so the table itself keeps the 1 and repeated views go on showing the
        // key.
        latch.keyDown(key_buf, 37);
        QCOMPARE(latch.takePassView(key_buf)[37], std::uint8_t(1));
        QCOMPARE(latch.takePassView(key_buf)[37], std::uint8_t(1));

        // Entry 0 is set beforehand so that a clear wiping the whole table would be noticed. At
        // this point 37 is still held and 13 is freshly pressed, so the clear has to empty both
        // the table and the latch for the view to show neither.
        key_buf[0] = 1;
        latch.keyDown(key_buf, 13);
        latch.clear(key_buf);
        const KeyTable view = latch.takePassView(key_buf);
        QCOMPARE(view[13], std::uint8_t(0));
        QCOMPARE(view[37], std::uint8_t(0));
        QCOMPARE(key_buf[0], std::uint8_t(1));  // entry 0 is left alone

        latch.keyDown(key_buf, 300);  // outside the table: ignored, nothing written
        latch.keyDown(key_buf, -1);
    }

    void screenCaptionInThePresetsStyle_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("caption");
        QTest::newRow("1920x1200") << 1920 << 1200 << "１９２０×１２００";
        QTest::newRow("3840x2160") << 3840 << 2160 << "３８４０×２１６０";
        // Covers all ten digits in one number that still fits an int, and a one-digit height shows
        // that nothing is padded.
        QTest::newRow("every digit") << 1234567890 << 5 << "１２３４５６７８９０×５";
    }
    void screenCaptionInThePresetsStyle() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, caption);
        const TargetPreset target = screenTarget(QSize(width, height));
        QCOMPARE(target.caption, caption);
        QCOMPARE(target.scr_w, width);
        QCOMPARE(target.scr_h, height);
    }
    // Ties the stored captions to sizeCaption, so that a preset and a screen of the same size read
    // alike. The optional is read unchecked, which relies on each position from kFirstPreset to
    // kLastPreset having a preset.
    void presetCaptionsShareTheStyle() {
        for (int position = kFirstPreset; position <= kLastPreset; ++position) {
            const auto preset = presetAt(position);
            QCOMPARE(sizeCaption(preset->scr_w, preset->scr_h), preset->caption);
        }
    }
    void screenPixelsUnderAScale_data() {
        QTest::addColumn<QSize>("logical");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("100 %") << QSize(1920, 1200) << 1.0 << QSize(1920, 1200);
        QTest::newRow("200 %") << QSize(960, 600) << 2.0 << QSize(1920, 1200);
        QTest::newRow("150 %") << QSize(1280, 800) << 1.5 << QSize(1920, 1200);
        QTest::newRow("125 %, not exact") << QSize(1536, 864) << 1.25 << QSize(1920, 1080);
        // The products are 3839.5 and 2159.5, so halves must round up; cutting off the fraction
        // would lose one dot on each axis.
        QTest::newRow("175 %, rounded") << QSize(2194, 1234) << 1.75 << QSize(3840, 2160);
    }
    void screenPixelsUnderAScale() {
        QFETCH(QSize, logical);
        QFETCH(double, ratio);
        QFETCH(QSize, pixels);
        QCOMPARE(screenPixelSize(logical, ratio), pixels);
    }
};

QTEST_GUILESS_MAIN(TestPlacement)
#include "tst_placement.moc"
