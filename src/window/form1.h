// Form1: the one window, its controls and the handlers of every command.
#pragma once

#include <QWidget>
#include <functional>

#include "core/result.h"
#include "placement/key_adjustment.h"
#include "surface/surface.h"
#include "workspace/loaded_picture.h"
#include "workspace/picture_history.h"
#include "workspace/picture_steps.h"
#include "workspace/work_state.h"

class QElapsedTimer;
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

class CommonDialog;
class SurfaceMenu;
struct TargetPreset;

class Form1 : public QWidget {
    Q_OBJECT
  public:
    explicit Form1(CommonDialog& dialog, QWidget* parent = nullptr);

    // What tests and the program's entry read and set.
    const WorkState& workState() const { return state_; }
    WorkState& workState() { return state_; }
    Module1& module() { return module_; }
    const QImage& previewImage() const { return preview_.backing(); }
    // How Command7 and a close from the window manager end the program; tests replace it.
    void setProgramEnd(std::function<void()> end) { end_program_ = std::move(end); }
    // Loads a picture named outside the open dialog (the command line, a drop) through the
    // load's own steps; a path that cannot be used is reported like a picture that does not
    // decode. Refused, false, whenever the load button could not be clicked.
    bool openPicture(const QString& path);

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
    bool loadChosenPicture(const QString& chosen);
    bool loadButtonUsable() const;
    void createSurfaceMenu();
    void showSurfaceMenu(QPoint globalPos);
    void connectCommands();
    void runHandler(void (Form1::*handler)());
    void runAsStep(void (Form1::*handler)());
    void runBusyStep(void (Form1::*handler)());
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
    void waitForNextPass(qint64 untilMs, const QElapsedTimer& clock);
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
    KeyLatch key_latch_;
    std::function<void()> end_program_;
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
