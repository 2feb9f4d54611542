// Form1: the one window, its controls and the handlers of every command.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/result.h"
#include "surface/surface.h"
#include "window/busy_work.h"
#include "window/command_scope.h"
#include "workspace/loaded_picture.h"
#include "workspace/picture_history.h"
#include "workspace/picture_steps.h"
#include "workspace/work_state.h"

class QFocusFrame;
class QKeySequence;
class QLabel;
class QProgressBar;
class QPushButton;
class QScreen;
class QScrollBar;
class QSlider;
class QUrl;

namespace ordelux {

class AdjustmentMode;
class CommonDialog;
class SurfaceMenu;
struct TargetPreset;

class Form1 : public QWidget {
    Q_OBJECT
  public:
    explicit Form1(CommonDialog& dialog, QWidget* parent = nullptr);
    ~Form1() override;

    // What tests and the program's entry read and set.
    const WorkState& workState() const { return state_; }
    WorkState& workState() { return state_; }
    Module1& module() { return module_; }
    const QImage& previewImage() const { return preview_.backing(); }
    // What ends the program once the window has closed (Command7, or a close from the window
    // manager): the event loop's exit with 0; tests replace it.
    void setProgramEnd(std::function<void()> end) { end_program_ = std::move(end); }
    // Loads a picture named outside the open dialog (the command line, a drop) through the
    // load's own steps; a path that cannot be used is reported like a picture that does not
    // decode. Refused, false, whenever the load button could not be clicked; true when the load
    // has begun (its decode runs on, and the window shows how it ended).
    bool openPicture(const QString& path);
    // True from a command's start to its end, which may come after its handler has returned
    // (a decode or a write on a worker, the adjustment mode until Escape or Enter).
    bool commandRunning() const { return !running_command_.expired(); }

    // How a load decodes its file (LoadPicture); tests put a decoder made slow on purpose here.
    using PictureDecoder = std::function<Result<QImage>(const QString& path)>;
    void setPictureDecoder(PictureDecoder decode) { decode_picture_ = std::move(decode); }
    // How "壁紙に設定" puts the written file on the desktop, saying how; tests record it instead.
    using DesktopSetter = std::function<Result<QString>(const QString& file)>;
    void setDesktopSetter(DesktopSetter set) { set_on_desktop_ = std::move(set); }
    const PictureHistory& history() const { return history_; }

    // The click and change handlers, as the controls call them.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void Command8_Click();
    void Command9_Click();
    void Command10_Click();
    void Command11_Click();
    void Slider1_Change();
    void HScroll1_Change();
    void HScroll2_Change();
    // The entries of the surface's context menu.
    void MenuScreenSize_Click();
    void MenuFit_Click();
    void MenuFill_Click();
    void MenuRevert_Click();
    void MenuUndo_Click();
    void MenuRedo_Click();
    void MenuSetWallpaper_Click();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    friend class WindowCutObserver;

    void Form_Load();
    void Form_Resize();
    void Form_KeyDown(int keyCode);
    void Form_KeyUp(int keyCode);
    void GRF();
    void SW_OFF();
    void SW_ON();
    void MAX_DIS();
    void RET_DIS();

    void createControls();
    // `loaded` runs once the picture has been loaded.
    void loadChosenPicture(const QString& chosen, std::function<void()> loaded = {});
    // The load button could be clicked (a load or a save may be running: what it would start
    // waits for that), and is usable (nothing runs).
    bool loadButtonClickable() const;
    bool loadButtonUsable() const;
    void createSurfaceMenu();
    void showSurfaceMenu(QPoint globalPos);
    void connectCommands();
    // Runs a command's handler inside its scope; refused while another command runs.
    bool runCommand(CommandScope::Kind kind, const std::function<void()>& handler);
    // The scope of the command whose handler runs now, for what goes on after it returns.
    std::shared_ptr<CommandScope> holdCommand() const { return current_command_; }
    void commandEnded();
    void afterCommand(std::function<void()> action);
    // Runs `work` on a worker with the window's input refused, then `then` with its result
    // in the scope of the command that began it; nothing of it runs once the window has closed.
    template <typename Work, typename Then>
    void runCommandWork(Work work, Then then);
    void finishLoad(const QString& chosen, Result<QImage> decoded, std::shared_ptr<BusyCursor> busy,
                    const std::function<void()>& loaded);
    void endAdjustment();
    bool runShortcut(const QKeySequence& keys);
    bool stepsUsable() const;
    QString openDialogFolder() const;
    QString saveDialogFolder() const;
    void setTarget(const TargetPreset& target);
    QSize screenPixels() const;
    void scaleToFrame(Scaling scaling, const QString& title);
    void openDropped(const QList<QUrl>& urls, QPoint where);
    QList<QWidget*> lockedControls() const;
    QList<QWidget*> presentationControls() const;
    void setOuterSize(int width, int height);
    QSize outerSize() const;
    QMargins frameMargins() const;
    void placeAtStart();
    void followFrame();
    void setCaption(const QString& caption);
    void growPreviewToScreen();
    // The keyboard alone, and the screen's scale as it changes (form1_focus.cpp).
    QList<QWidget*> focusOrder() const;
    void setUpKeyboardReach();
    void followPixelRatio();
    void followScreen(QScreen* screen);
    void repaintOnceScaled();
    void remakeNativeWindow();

    CommonDialog& dialog_;
    WorkState state_;
    Module1 module_;
    Surface preview_;  // the window's persistent drawing, in device pixels
    AdjustmentMode* adjustment_ = nullptr;
    std::uint8_t saved_state = 0;  // the window state MAX_DIS found: 0 normal, 1 min., 2 max.
    std::function<void()> end_program_;
    bool closing_ = false;  // the window has closed: nothing of a command goes on
    std::shared_ptr<CommandScope> current_command_;
    std::weak_ptr<CommandScope> running_command_;
    std::shared_ptr<CommandScope> adjusting_command_;  // the mode's, until it has been left
    std::optional<InputRefusal> input_refusal_;        // while a worker runs
    std::vector<std::function<void()>> after_command_;
    bool shown_once_ = false;
    // Until the window manager has framed the window, or the user has moved it: where it was put.
    bool centring_ = false;
    QMargins placed_frame_;
    QPoint placed_at_;
    bool presenting_ = false;  // between MAX_DIS and RET_DIS
    LoadedPicture loaded_;     // for the menu's revert
    PictureHistory history_{pictureHistoryBudget()};
    QString last_save_folder_;  // of this run only
    PictureDecoder decode_picture_;
    DesktopSetter set_on_desktop_;
    SurfaceMenu* surface_menu_ = nullptr;
    QFocusFrame* focus_frame_ = nullptr;
    qreal followed_ratio_ = 0;  // the device pixel ratio the backing was last sized for
    bool followed_window_ = false;
    bool scale_repaints_pending_ = false;
    int scale_repaint_tries_ = 0;  // since the ratio last changed
    bool scale_window_remade_ = false;
    QMetaObject::Connection followed_screen_;
    QMetaObject::Connection followed_screen_dpi_;

    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command8 = nullptr;
    QPushButton* Command9 = nullptr;
    QPushButton* Command10 = nullptr;
    QPushButton* Command11 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QSlider* Slider1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QScrollBar* HScroll2 = nullptr;
};

}  // namespace ordelux
