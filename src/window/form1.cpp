// Form1: the window, its controls, the command lock and every command handler.
#include "window/form1.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMoveEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "imageio/file_path.h"
#include "imageio/picture_loader.h"
#include "imageio/picture_writer.h"
#include "picture_ops/auto_cut.h"
#include "picture_ops/compose.h"
#include "picture_ops/crop.h"
#include "picture_ops/stretch.h"
#include "placement/presets.h"
#include "placement/quick_placement.h"
#include "window/common_dialog.h"
#include "window/event_pump.h"
#include "window/texts.h"
#include "window/window_frame.h"
#include "workspace/grf.h"
#include "workspace/number_text.h"

namespace ordelux {

namespace {

// Positions and sizes are given in surface units, 15 to a pixel.
constexpr int kUnitsPerPixel = 15;
QRect unitsRect(int left, int top, int width, int height) {
    return QRect(left / kUnitsPerPixel, top / kUnitsPerPixel, width / kUnitsPerPixel,
                 height / kUnitsPerPixel);
}

// The window's minimum and start-up outer size, 9600 x 7200 units.
constexpr int kMinimumOuterWidth = 640;
constexpr int kMinimumOuterHeight = 480;
// Label1 and ProgressBar1 keep 330 units less than the window's outer width.
constexpr int kStatusWidthMargin = 330 / kUnitsPerPixel;

// Japanese captions fit their buttons at this size.
constexpr int kFontPixelSize = 11;

// No screen shows more than about 60 pictures a second: the adjustment mode runs its passes at
// that pace, and long commands repaint their progress no more often.
constexpr qint64 kFrameMs = 16;

}  // namespace

// Shows the progress of the automatic border cut. The status text follows every line; the bar
// takes the value of the last pixel measured before each pump, which is the first moment anything
// can read it (a progress bar costs a microsecond a value, more than the measure itself). Their
// painting is held back and let go in one pump a frame: the screen shows no more.
class WindowCutObserver : public AutoCutObserver {
  public:
    explicit WindowCutObserver(Form1& form) : form_(form) {
        clock_.start();
        holdPainting(true);
    }
    ~WindowCutObserver() override { holdPainting(false); }
    WindowCutObserver(const WindowCutObserver&) = delete;
    WindowCutObserver& operator=(const WindowCutObserver&) = delete;

    void progressValue(float value) override { value_ = int(value); }
    void examining(int index) override {
        form_.Label1->setText(text::kProcessing + numberText(std::int64_t(index)));
    }
    void pump() override {
        if (value_ >= 0) form_.ProgressBar1->setValue(value_);
        const bool paintNow = clock_.elapsed() >= next_paint_ms_;
        if (paintNow) {
            next_paint_ms_ = clock_.elapsed() + kFrameMs;
            holdPainting(false);  // asks for a repaint of both, done in this pump
        }
        DoEvents();
        if (paintNow) holdPainting(true);
    }

  private:
    void holdPainting(bool hold) {
        form_.Label1->setUpdatesEnabled(!hold);
        form_.ProgressBar1->setUpdatesEnabled(!hold);
    }

    Form1& form_;
    QElapsedTimer clock_;
    qint64 next_paint_ms_ = 0;
    int value_ = -1;
};

Form1::Form1(CommonDialog& dialog, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),  // no control box
      dialog_(dialog),
      end_program_([] {
          // At once: no question, no other handler, no teardown that could run one.
          std::fflush(nullptr);
          std::_Exit(0);
      }) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(text::kInitialCaption);
    // The surface is black: paintEvent fills it, so the controls keep their own palette.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(kFontPixelSize);
    setFont(font);
    createControls();
    createSurfaceMenu();
    Form_Load();
}

void Form1::createControls() {
    const auto button = [this](QPushButton*& control, const char* name, const QString& caption,
                               QRect geometry) {
        control = new QPushButton(caption, this);
        control->setObjectName(QLatin1String(name));
        control->setGeometry(geometry);
        control->setFocusPolicy(Qt::NoFocus);  // keys belong to the window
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
    Slider1->setGeometry(unitsRect(6960, 240, 1455, 255));
    Slider1->setRange(kFirstPreset, kLastPreset);
    Slider1->setValue(kStartPreset);
    Slider1->setTickPosition(QSlider::TicksBelow);
    Slider1->setTickInterval(1);
    Slider1->setPageStep(1);
    Slider1->setFocusPolicy(Qt::NoFocus);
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
    HScroll2->setFocusPolicy(Qt::NoFocus);

    button(Command8, "Command8", text::kStretch, unitsRect(120, 2640, 1695, 375));
    button(Command10, "Command10", text::kCrop, unitsRect(1920, 2640, 1335, 375));
    button(Command9, "Command9", QString(), unitsRect(120, 3120, 2055, 375));

    HScroll1 = new QScrollBar(Qt::Horizontal, this);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setGeometry(unitsRect(2280, 3120, 6255, 375));
    HScroll1->setRange(1, 400);
    HScroll1->setPageStep(20);
    HScroll1->setValue(1);
    HScroll1->setFocusPolicy(Qt::NoFocus);

    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &Form1::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &Form1::Command7_Click);
    connect(Command8, &QPushButton::clicked, this, &Form1::Command8_Click);
    connect(Command9, &QPushButton::clicked, this, &Form1::Command9_Click);
    connect(Command10, &QPushButton::clicked, this, &Form1::Command10_Click);
    connect(Command11, &QPushButton::clicked, this, &Form1::Command11_Click);
    connect(Slider1, &QSlider::valueChanged, this, &Form1::Slider1_Change);
    connect(HScroll1, &QScrollBar::valueChanged, this, &Form1::HScroll1_Change);
    connect(HScroll2, &QScrollBar::valueChanged, this, &Form1::HScroll2_Change);
}

QList<QWidget*> Form1::lockedControls() const {
    return {Command1, Command2, Command3, Command4,  Command5,  Command6,
            Command7, Command8, Command9, Command10, Command11, Slider1};
}

QList<QWidget*> Form1::presentationControls() const {
    return {Command1, Command2, Command3, Command4,  Command5,    Command6,
            Command7, Command8, Command9, Command10, Command11,   Label1,
            Label2,   Slider1,  HScroll1, HScroll2,  ProgressBar1};
}

// ---- the window -----------------------------------------------------------------------------

void Form1::Form_Load() {
    state_.img = QImage();  // the blank placeholder, never drawn
    state_.scr_w = 1024;
    state_.scr_h = 768;
    HScroll1->setValue(40);
    SW_OFF();
    Command7->setEnabled(true);
    Command3->setEnabled(true);
    Slider1->setEnabled(true);
    HScroll2->setValue(1);
    setOuterSize(kMinimumOuterWidth, kMinimumOuterHeight);
}

QMargins Form1::frameMargins() const {
    // Asked of the window each time: a widget keeps the frame it saw last until it is moved, and
    // the window manager tells the frame without moving the window.
    const QWindow* handle = windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

QSize Form1::outerSize() const { return size().grownBy(frameMargins()); }

void Form1::setOuterSize(int width, int height) {
    resize(QSize(width, height).shrunkBy(frameMargins()));
}

void Form1::placeAtStart() {
    if (windowState() != Qt::WindowNoState) return;
    const QMargins frame = frameMargins();
    QRect inside(QPoint(), QSize(kMinimumOuterWidth, kMinimumOuterHeight).shrunkBy(frame));
    if (const QScreen* where = screen()) {
        const QRect available = where->availableGeometry();
        inside.moveTopLeft(
            QPoint(available.x() + (available.width() - kMinimumOuterWidth) / 2 + frame.left(),
                   available.y() + (available.height() - kMinimumOuterHeight) / 2 + frame.top()));
    } else {
        inside.moveTopLeft(geometry().topLeft());
    }
    setGeometry(inside);
    placed_frame_ = frame;
    placed_at_ = geometry().topLeft();
}

void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_once_) return;
    shown_once_ = true;
    // The hints are read when the window is mapped, which follows this event.
    askForFrameWithoutButtons(windowHandle());
    placeAtStart();
    centring_ = true;
}

void Form1::followFrame() {
    if (windowState() != Qt::WindowNoState) {
        centring_ = false;
        return;
    }
    // The minimum is the outer size: the window manager is told what it leaves for the inside.
    const QMargins frame = frameMargins();
    const QSize inside = QSize(kMinimumOuterWidth, kMinimumOuterHeight).shrunkBy(frame);
    if (minimumSize() != inside) setMinimumSize(inside);
    // The frame is known only once the window manager has put it around the window: the window
    // is placed again then, unless the user has moved it meanwhile.
    if (!centring_ || frame == placed_frame_) return;
    centring_ = false;
    if (geometry().topLeft() == placed_at_) placeAtStart();
}

bool Form1::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    // Run once Qt itself has read the new frame.
    if (isFrameExtentsChange(eventType, message)) QTimer::singleShot(0, this, &Form1::followFrame);
    return QWidget::nativeEvent(eventType, message, result);
}

void Form1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    followFrame();
}

void Form1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A window manager that still offers a maximise or a restore: Command11 names what it will do.
    if (event->type() == QEvent::WindowStateChange && !presenting_)
        Command11->setText(windowState() & Qt::WindowMaximized ? text::kNormal : text::kMaximise);
    // A window manager framing a window hands it the focus next: the frame is known by then.
    if (event->type() == QEvent::ActivationChange && centring_)
        QTimer::singleShot(0, this, &Form1::followFrame);
}

void Form1::setCaption(const QString& caption) {
    // Qt reads "[*]" in a title as the place of a modification mark; doubled, it shows as typed.
    setWindowTitle(QString(caption).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

void Form1::Form_Resize() {
    // The minimum applies to a window in the normal state.
    if (windowState() == Qt::WindowNoState) {
        if (outerSize().height() < kMinimumOuterHeight)
            setOuterSize(outerSize().width(), kMinimumOuterHeight);
        if (outerSize().width() < kMinimumOuterWidth)
            setOuterSize(kMinimumOuterWidth, outerSize().height());
    }
    ProgressBar1->resize(outerSize().width() - kStatusWidthMargin, ProgressBar1->height());
    Label1->setFixedWidth(outerSize().width() - kStatusWidthMargin);
}

void Form1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    growPreviewToScreen();
    followFrame();
    Form_Resize();
}

void Form1::growPreviewToScreen() {
    // One pixel of the backing is one pixel of the screen; it spans the whole screen so that
    // the full-screen presentation shows the preview at once.
    const qreal ratio = devicePixelRatioF();
    QSize logical = size();
    if (const QScreen* where = screen()) logical = logical.expandedTo(where->geometry().size());
    preview_.growTo(int(std::ceil(logical.width() * ratio)),
                    int(std::ceil(logical.height() * ratio)));
}

void Form1::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    const QRect area = event->rect();
    painter.fillRect(area, Qt::black);
    const QRectF source(area.x() * ratio, area.y() * ratio, area.width() * ratio,
                        area.height() * ratio);
    painter.drawImage(QRectF(area), preview_.backing(), source);
}

void Form1::closeEvent(QCloseEvent* event) {
    // A close from the window manager ends the program like the exit button.
    event->ignore();
    Command7_Click();
}

void Form1::keyPressEvent(QKeyEvent* event) {
    const int code = virtualKeyOf(event->key(), event->modifiers() & Qt::KeypadModifier);
    if (code >= 0) Form_KeyDown(code);
}

void Form1::keyReleaseEvent(QKeyEvent* event) {
    // A held key stays down: the releases of auto-repeat are not real.
    if (event->isAutoRepeat()) return;
    const int code = virtualKeyOf(event->key(), event->modifiers() & Qt::KeypadModifier);
    if (code >= 0) Form_KeyUp(code);
}

void Form1::Form_KeyDown(int keyCode) { key_latch_.keyDown(module_.key_buf, keyCode); }
void Form1::Form_KeyUp(int keyCode) { key_latch_.keyUp(module_.key_buf, keyCode); }

void Form1::GRF() {
    growPreviewToScreen();
    Label1->setText(ordelux::GRF(state_, module_, preview_));
    update();
}

void Form1::SW_OFF() {
    for (QWidget* control : lockedControls()) control->setEnabled(false);
    DoEvents();
}

void Form1::SW_ON() {
    for (QWidget* control : lockedControls()) control->setEnabled(true);
    DoEvents();
}

void Form1::Command11_Click() {
    if (windowState() & Qt::WindowMaximized) {
        setWindowState(Qt::WindowNoState);
        Command11->setText(text::kMaximise);
    } else {
        setWindowState(Qt::WindowMaximized);
        Command11->setText(text::kNormal);
    }
}

void Form1::Command7_Click() { end_program_(); }

// ---- target size and placement --------------------------------------------------------------

void Form1::Slider1_Change() {
    const std::optional<TargetPreset> preset = presetAt(Slider1->value());
    if (!preset) return;
    setTarget(*preset);
}

void Form1::setTarget(const TargetPreset& target) {
    Label2->setText(target.caption);
    state_.scr_w = target.scr_w;
    state_.scr_h = target.scr_h;
}

void Form1::Command1_Click() {
    SW_OFF();
    placeTopLeft(state_);
    GRF();
    SW_ON();
}

void Form1::Command2_Click() {
    SW_OFF();
    placeCentre(state_);
    GRF();
    SW_ON();
}

void Form1::Command6_Click() {
    SW_OFF();
    liftForTaskbar(state_);
    GRF();
    SW_ON();
}

// ---- the full-screen presentation and the keyboard adjustment -------------------------------

void Form1::HScroll2_Change() {
    Command5->setText(text::kStepPrefix + numberText(std::int64_t(HScroll2->value())) +
                      text::kStepSuffix);
}

void Form1::MAX_DIS() {
    presenting_ = true;
    for (QWidget* control : presentationControls()) control->setVisible(false);
    const Qt::WindowStates current = windowState();
    state_.saved_state = current & Qt::WindowMaximized ? 2 : current & Qt::WindowMinimized ? 1 : 0;
    setWindowState(Qt::WindowNoState);
    DoEvents();
    setWindowTitle(QString());
    DoEvents();
    // Full screen shows what a wallpaper shows; a maximised window keeps panels in view.
    setWindowState(Qt::WindowFullScreen);
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void Form1::RET_DIS() {
    for (QWidget* control : presentationControls()) control->setVisible(true);
    switch (state_.saved_state) {
        case 2:
            setWindowState(Qt::WindowMaximized);
            break;
        case 1:
            setWindowState(Qt::WindowMinimized);
            break;
        default:
            setWindowState(Qt::WindowNoState);
            break;
    }
    setCaption(module_.file_name);
    presenting_ = false;
}

void Form1::waitForNextPass(qint64 untilMs, const QElapsedTimer& clock) {
    const qint64 remaining = untilMs - clock.elapsed();
    if (remaining <= 0) return;
    // Idle in the event loop; key events arriving meanwhile are latched for the next pass.
    QEventLoop idle;
    QTimer::singleShot(int(remaining), Qt::PreciseTimer, &idle, &QEventLoop::quit);
    idle.exec();
}

void Form1::Command5_Click() {
    MAX_DIS();
    key_latch_.clear(module_.key_buf);
    QElapsedTimer clock;
    clock.start();
    qint64 nextPassMs = 0;
    for (;;) {
        waitForNextPass(nextPassMs, clock);
        // A steady pace: a late pass does not make the next ones come faster.
        nextPassMs = std::max(nextPassMs + kFrameMs, clock.elapsed());
        DoEvents();
        const KeyTable keys = key_latch_.takePassView(module_.key_buf);
        const PassOutcome pass =
            adjustmentPass(keys, HScroll2->value(), state_, module_.frame_color);
        if (pass.leave) break;
        if (pass.redraw) GRF();
    }
    RET_DIS();
}

// ---- picture operations ---------------------------------------------------------------------

void Form1::Command3_Click() {
    dialog_.Filter = text::kOpenFilter;
    dialog_.FileName = QString();
    dialog_.ShowOpen();
    const QString chosen = dialog_.FileName;
    if (chosen.isEmpty() || nothingAt(examinePath(chosen))) return;
    loadChosenPicture(chosen);
}

bool Form1::loadChosenPicture(const QString& chosen) {
    Result<QImage> decoded = LoadPicture(chosen);
    if (!decoded.ok()) {
        // Nothing has changed yet: the state, caption, status line and commands stay.
        dialog_.showError(text::kLoadFailedTitle, text::kLoadFailed.arg(chosen, decoded.error));
        return false;
    }
    state_.img = std::move(decoded.value);
    loaded_.remember(state_);
    Label1->setText(text::kLoading);
    DoEvents();
    module_.file_name = chosen;
    state_.img_h = state_.img.height();
    state_.img_w = state_.img.width();
    setCaption(module_.file_name);
    GRF();
    SW_ON();
    return true;
}

void Form1::Command4_Click() {
    dialog_.Filter = text::kSaveFilter;
    dialog_.FileName = QString();
    dialog_.ShowSave();
    const QString chosen = dialog_.FileName;
    if (chosen.isEmpty()) return;
    // Any file at the name, hidden ones too, is overwritten only after a Yes.
    if (examinePath(chosen) == PathKind::File &&
        !dialog_.askYesNo(text::kOverwriteTitle, text::kOverwriteQuestion))
        return;

    Label1->setText(text::kSaving);
    DoEvents();
    const std::int32_t width = state_.scr_w;
    const std::int32_t height = state_.scr_h;
    DoEvents();
    const QImage wallpaper =
        composeWallpaper(state_.img, width, height, state_.pos_x, state_.pos_y);
    DoEvents();
    const Status saved = SavePicture(wallpaper, chosen);
    if (!saved.ok()) {
        Label1->setText(text::kSaveStatusFailed);
        dialog_.showError(text::kSaveFailedTitle, text::kSaveFailed.arg(chosen, saved.error));
        return;
    }
    Label1->setText(text::kSaved);
}

void Form1::Command8_Click() {
    const QString statusBefore = Label1->text();
    SW_OFF();
    Label1->setText(text::kStretching);
    DoEvents();
    // Without the memory for the stretched copy the picture stays as it was, and says so.
    if (!stretchToTarget(state_)) {
        Label1->setText(statusBefore);
        SW_ON();
        dialog_.showError(text::kStretch,
                          text::kScaledNoMemory.arg(state_.scr_w).arg(state_.scr_h));
        return;
    }
    DoEvents();
    GRF();
    SW_ON();
}

void Form1::Command10_Click() {
    if (!cropToFrame(state_)) return;
    DoEvents();
    GRF();
}

void Form1::HScroll1_Change() {
    Command9->setText(text::kAutoCutPrefix + numberText(double(float(HScroll1->value()) / 4.0f)) +
                      text::kAutoCutSuffix);
}

void Form1::Command9_Click() {
    SW_OFF();
    const float tolerance = autoCutTolerance(HScroll1->value());
    ProgressBar1->setMaximum(int(autoCutProgressMax(state_.img_w, state_.img_h)));
    DoEvents();
    DoEvents();
    const QImage picture = state_.img;  // the pumps below cannot replace it: commands are locked
    std::optional<CutEdges> edges;
    {
        WindowCutObserver observer(*this);
        edges = scanEdges(picture, tolerance, observer);
    }
    if (!edges) {
        SW_ON();
        Label1->setText(text::kCutFailed);
        return;
    }
    DoEvents();
    state_.img = cutToEdges(picture, *edges);
    state_.img_h = edges->bottom - edges->top + 1;
    state_.img_w = edges->right - edges->left + 1;
    DoEvents();
    ProgressBar1->setValue(0);
    GRF();
    SW_ON();
}

}  // namespace ordelux
