// Form1's picture commands: the target size and the placements, load, save, stretch, crop
// and the automatic border cut with its progress.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>

#include "imageio/file_path.h"
#include "imageio/picture_loader.h"
#include "imageio/picture_writer.h"
#include "imageio/temporary_files.h"
#include "picture_ops/auto_cut.h"
#include "picture_ops/compose.h"
#include "placement/presets.h"
#include "placement/quick_placement.h"
#include "window/busy_work.h"
#include "window/common_dialog.h"
#include "window/event_pump.h"
#include "window/failure_texts.h"
#include "window/form1.h"
#include "window/form1_measures.h"
#include "window/form1_work.h"
#include "window/texts.h"
#include "workspace/number_text.h"
#include "workspace/picture_steps.h"

namespace ordelux {

using namespace form1_measures;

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

void Form1::Command3_Click() {
    dialog_.Filter = text::kOpenFilter;
    dialog_.FileName = QString();
    dialog_.InitDir = openDialogFolder();
    dialog_.FilterIndex = 1;
    dialog_.ShowOpen();
    const QString chosen = dialog_.FileName;
    if (chosen.isEmpty() || nothingAt(examinePath(chosen))) return;
    loadChosenPicture(chosen);
}

void Form1::loadChosenPicture(const QString& chosen, std::function<void()> loaded) {
    auto busy = std::make_shared<BusyCursor>(*this);
    // The window paints and takes the window manager's close meanwhile; no other command starts.
    runCommandWork([decode = decode_picture_, chosen] { return decode(chosen); },
                   [this, chosen, busy = std::move(busy),
                    loaded = std::move(loaded)](Result<QImage> decoded) mutable {
                       finishLoad(chosen, std::move(decoded), std::move(busy), loaded);
                   });
}

void Form1::finishLoad(const QString& chosen, Result<QImage> decoded,
                       std::shared_ptr<BusyCursor> busy, const std::function<void()>& loaded) {
    if (!decoded.ok()) {
        busy.reset();  // the load has ended: the message shows the usual pointer
        // Nothing has changed yet: the state, caption, status line and commands stay.
        dialog_.showError(text::kLoadFailedTitle,
                          text::kLoadFailed.arg(chosen, text::failureText(decoded.error)));
        return;
    }
    setPicture(state_, std::move(decoded.value));
    loaded_.remember(state_);
    history_.clear();  // the steps were of the previous picture
    Label1->setText(text::kLoading);
    DoEvents();
    if (closing_) return;
    module_.file_name = chosen;
    setCaption(module_.file_name);
    GRF();
    SW_ON();
    busy.reset();
    if (loaded) loaded();
}

void Form1::Command4_Click() {
    dialog_.Filter = text::kSaveFilter;
    dialog_.FileName = QString();
    dialog_.InitDir = saveDialogFolder();
    dialog_.FilterIndex = 1;
    dialog_.ShowSave();
    const QString chosen = dialog_.FileName;
    if (chosen.isEmpty()) return;
    // The name stays as typed; where its extension names no format, the entry chosen does.
    const QByteArray format = savedFormatOf(
        chosen, writtenFormatNamed(firstExtensionOfEntry(dialog_.Filter, dialog_.FilterIndex))
                    .value_or(QByteArray("bmp")));
    // Any file at the name, hidden ones too, is overwritten only after a Yes.
    if (examinePath(chosen) == PathKind::File &&
        !dialog_.askYesNo(text::kOverwriteTitle, text::kOverwriteQuestion))
        return;

    auto busy = std::make_shared<BusyCursor>(*this);
    Label1->setText(text::kSaving);
    DoEvents();
    const std::int32_t width = state_.scr_w;
    const std::int32_t height = state_.scr_h;
    DoEvents();
    const QImage wallpaper =
        composeWallpaper(state_.img, width, height, state_.pos_x, state_.pos_y);
    DoEvents();
    if (closing_) return;  // closed in a pump: nothing is written
    runCommandWork(
        [wallpaper, chosen, format] {
            sweepLeftovers(QFileInfo(chosen).path(), SweepWhen::Now);  // what killed runs left
            return SavePicture(wallpaper, chosen, format.constData());
        },
        [this, chosen, busy](Status saved) mutable {
            busy.reset();
            if (!saved.ok()) {
                Label1->setText(text::kSaveStatusFailed);
                dialog_.showError(text::kSaveFailedTitle,
                                  text::kSaveFailed.arg(chosen, text::failureText(saved.error)));
                return;
            }
            last_save_folder_ = QFileInfo(chosen).absolutePath();
            Label1->setText(text::kSaved);
        });
}

// The open dialog starts where the picture came from, else in the user's pictures.
QString Form1::openDialogFolder() const {
    if (!module_.file_name.isEmpty()) return QFileInfo(module_.file_name).absolutePath();
    return picturesFolder();
}

// The save dialog starts where this run saved last, else where the picture came from.
QString Form1::saveDialogFolder() const {
    if (!last_save_folder_.isEmpty()) return last_save_folder_;
    return openDialogFolder();
}

void Form1::Command8_Click() { scaleToFrame(Scaling::Stretch, text::kStretch); }

// Stretch, and the menu's fit and fill (which then centre, as the command line's --fit and
// --fill do). A scaled picture larger than the largest that loads is refused before anything
// moves; without the memory for the scaled copy the picture stays as it was, and says so.
void Form1::scaleToFrame(Scaling scaling, const QString& title) {
    const ScaleStep planned = plannedScaling(state_, scaling);
    if (!planned.ok()) {
        dialog_.showError(
            title, text::kScaledTooLarge.arg(planned.size.width()).arg(planned.size.height()));
        return;
    }
    const QString statusBefore = Label1->text();
    SW_OFF();
    Label1->setText(text::kStretching);
    DoEvents();
    // Scaled on a copy of the work state: the window's own stays as it is until the result.
    runCommandWork(
        [scaling, scaled = state_]() mutable {
            const ScaleStep step = scaleToTarget(scaled, scaling);
            return std::make_pair(step, std::move(scaled));
        },
        [this, scaling, title, statusBefore](std::pair<ScaleStep, WorkState> result) {
            const ScaleStep& step = result.first;
            if (!step.ok()) {
                Label1->setText(statusBefore);
                SW_ON();
                dialog_.showError(
                    title, text::kScaledNoMemory.arg(step.size.width()).arg(step.size.height()));
                return;
            }
            state_ = std::move(result.second);
            if (scaling != Scaling::Stretch) placeCentre(state_);
            DoEvents();
            GRF();
            SW_ON();
        });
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
    cutToEdges(state_, *edges);  // state_.img is still the picture scanned
    DoEvents();
    ProgressBar1->setValue(0);
    GRF();
    SW_ON();
}

}  // namespace ordelux
