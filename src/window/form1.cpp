// Form1: building the window and its controls, the command lock, and the exit.
#include "window/form1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFutureWatcherBase>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>

#include "imageio/picture_loader.h"
#include "placement/presets.h"
#include "window/accessible_controls.h"
#include "window/adjustment_mode.h"
#include "window/desktop_setter.h"
#include "window/event_pump.h"
#include "window/form1_measures.h"
#include "window/texts.h"
#include "workspace/grf.h"

namespace ordelux {

using namespace form1_measures;

namespace {

// Builds the main window from rectangles given in units, which integer division turns into whole
// pixels, and gives it its starting state. The constructor creates the controls, then the surface
// menu, and runs Form_Load last, because that step moves and enables controls that must exist by
// then. SW_OFF and SW_ON lock and unlock the commands around longer work, and GRF redraws the
// preview from the shared state and reports in the status label. The exit button and a close from
// the window manager both end in end_program_.
QRect unitsRect(int left, int top, int width, int height) {
    return QRect(left / kUnitsPerPixel, top / kUnitsPerPixel, width / kUnitsPerPixel,
                 height / kUnitsPerPixel);
}

// Japanese captions fit their buttons at this size.
constexpr int kFontPixelSize = 11;

}  // namespace

Form1::Form1(CommonDialog& dialog, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),  // no control box
      dialog_(dialog),
      end_program_([] { QCoreApplication::exit(0); }),
      decode_picture_([](const QString& path) { return LoadPicture(path); }),
      set_on_desktop_(putOnThisDesktop) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(text::kInitialCaption);
    // The surface is black: paintEvent fills it, so the controls keep their own palette.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The surface is no stop of its own: a click on it leaves the focus where it was, Tab goes
    // through the controls only; the adjustment mode takes the focus itself.
    setFocusPolicy(Qt::NoFocus);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(kFontPixelSize);
    setFont(font);
    createControls();
    createSurfaceMenu();
    adjustment_ = new AdjustmentMode(
        state_, module_.frame_color, [this] { return HScroll2->value(); }, this);
    connect(adjustment_, &AdjustmentMode::redrawAsked, this, [this] { GRF(); });
    connect(adjustment_, &AdjustmentMode::left, this, &Form1::endAdjustment);
    Form_Load();
}

Form1::~Form1() {
    closing_ = true;
    adjustment_->stop();
    // What a worker would hand back holds its command's scope, which records into the history:
    // gone while the members it reaches are still there. The work itself runs to its end
    // beside, holding nothing of the window.
    qDeleteAll(findChildren<QFutureWatcherBase*>(Qt::FindDirectChildrenOnly));
    adjusting_command_.reset();
    current_command_.reset();
}

void Form1::createControls() {
    const auto button = [this](QPushButton*& control, const char* name, const QString& caption,
                               QRect geometry) {
        control = new QPushButton(caption, this);
        control->setObjectName(QLatin1String(name));
        control->setGeometry(geometry);
    };
    button(Command11, "Command11", text::kMaximise, unitsRect(0, 0, 1575, 375));
    button(Command7, "Command7", text::kExit, unitsRect(1680, 0, 1575, 375));
    button(Command3, "Command3", text::kLoad, unitsRect(3360, 0, 1695, 375));
    button(Command4, "Command4", text::kSave, unitsRect(5160, 0, 1695, 375));

    Label2 = new QLabel(presetAt(kStartPreset)->caption, this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(unitsRect(6960, 0, 1455, 255));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setAutoFillBackground(true);

    Slider1 = new QSlider(Qt::Horizontal, this);
    Slider1->setObjectName(QStringLiteral("Slider1"));
    // Before any change: the first change's event makes Qt build and keep an interface.
    reportSizeAsSliderValue(Slider1);
    Slider1->setGeometry(unitsRect(6960, 240, 1455, 255));
    Slider1->setRange(kFirstPreset, kLastPreset);
    Slider1->setValue(kStartPreset);
    Slider1->setTickPosition(QSlider::TicksBelow);
    Slider1->setTickInterval(1);
    Slider1->setPageStep(1);
    Slider1->setAutoFillBackground(true);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(unitsRect(120, 600, 8295, 255));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(unitsRect(120, 960, 8295, 255));
    // A label of fixed size asks its parent for no new layout with every text: the auto cut
    // writes one text a line.
    Label1->setFixedSize(Label1->size());
    Label1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label1->setAutoFillBackground(true);
    Label1->setTextFormat(Qt::PlainText);

    button(Command1, "Command1", text::kTopLeft, unitsRect(120, 1320, 1095, 375));
    button(Command2, "Command2", text::kCentre, unitsRect(1320, 1320, 1095, 375));
    button(Command6, "Command6", text::kTaskbar, unitsRect(2520, 1320, 1455, 375));
    button(Command5, "Command5", text::kAdjust, unitsRect(120, 1800, 2055, 375));

    HScroll2 = new QScrollBar(Qt::Horizontal, this);
    HScroll2->setObjectName(QStringLiteral("HScroll2"));
    HScroll2->setGeometry(unitsRect(2280, 1800, 6255, 375));
    HScroll2->setRange(1, 100);
    HScroll2->setValue(1);

    button(Command8, "Command8", text::kStretch, unitsRect(120, 2640, 1695, 375));
    button(Command10, "Command10", text::kCrop, unitsRect(1920, 2640, 1335, 375));
    button(Command9, "Command9", QString(), unitsRect(120, 3120, 2055, 375));

    HScroll1 = new QScrollBar(Qt::Horizontal, this);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setGeometry(unitsRect(2280, 3120, 6255, 375));
    HScroll1->setRange(1, 400);
    HScroll1->setPageStep(20);
    HScroll1->setValue(1);

    setUpKeyboardReach();
    connectCommands();
    connect(Slider1, &QSlider::valueChanged, this, &Form1::Slider1_Change);
    connect(HScroll1, &QScrollBar::valueChanged, this, &Form1::HScroll1_Change);
    connect(HScroll2, &QScrollBar::valueChanged, this, &Form1::HScroll2_Change);
}

// The scroll bars are left out and stay usable during a command. The exit button is locked too,
// but closeEvent calls its handler directly and still works.
QList<QWidget*> Form1::lockedControls() const {
    return {Command1, Command2, Command3, Command4,  Command5,  Command6,
            Command7, Command8, Command9, Command10, Command11, Slider1};
}

// MAX_DIS hides these and RET_DIS shows them again; a control missing here would stay on top of
// the full-screen picture.
QList<QWidget*> Form1::presentationControls() const {
    return {Command1, Command2, Command3, Command4,  Command5,    Command6,
            Command7, Command8, Command9, Command10, Command11,   Label1,
            Label2,   Slider1,  HScroll1, HScroll2,  ProgressBar1};
}

// ---- the window -----------------------------------------------------------------------------

void Form1::Form_Load() {
    setPicture(state_, QImage());  // the blank placeholder, never drawn
    // Slider1_Change has not run by now, so the target size is written directly; a change of
    // kStartPreset does not reach these two values.
    state_.scr_w = 1024;
    state_.scr_h = 768;
    // A change from 1, so HScroll1_Change runs and captions Command9 with 40 / 4 = 10.
    HScroll1->setValue(40);
    // Locks everything first, then frees only what makes sense without a picture; the reverse
    // order would undo the three calls below. A successful load frees the rest through SW_ON.
    SW_OFF();
    Command7->setEnabled(true);
    Command3->setEnabled(true);
    Slider1->setEnabled(true);
    // The value is already 1, so no signal follows and Command5 keeps its first caption until the
    // bar is moved.
    HScroll2->setValue(1);
    setOuterSize(kMinimumOuterWidth, kMinimumOuterHeight);
}

void Form1::closeEvent(QCloseEvent* event) {
    // A close from the window manager ends the program like the exit button: at once, with no
    // question, in the adjustment mode and during a long command too. What a worker still does
    // runs to its end unseen; nothing of the command goes on after it.
    event->accept();
    if (closing_) return;
    closing_ = true;
    adjustment_->stop();
    adjusting_command_.reset();
    end_program_();
}

void Form1::GRF() {
    growPreviewToScreen();
    // The qualified name is needed, since the member GRF hides the free function. Its text
    // replaces whatever the status label showed, so a status meant to last has to be set
    // afterwards.
    Label1->setText(ordelux::GRF(state_, module_, preview_));
    // Only asks for a repaint; the painting happens when events are next processed, for example in
    // SW_ON.
    update();
}

// The pump comes after the disabling, so clicks already waiting reach disabled controls and start
// nothing.
void Form1::SW_OFF() {
    for (QWidget* control : lockedControls()) control->setEnabled(false);
    DoEvents();
}

// Calls are not counted: one SW_ON frees every locked control, however many SW_OFF calls came
// before.
void Form1::SW_ON() {
    for (QWidget* control : lockedControls()) control->setEnabled(true);
    DoEvents();
}

void Form1::Command7_Click() { close(); }

}  // namespace ordelux
