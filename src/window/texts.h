// The window's own texts, in one place so that tests can name them.
#pragma once

#include <QString>

namespace ordelux {

namespace text {
inline const QString kInitialCaption = QStringLiteral("ORDELUX");
inline const QString kMaximise = QStringLiteral("最大化");
inline const QString kNormal = QStringLiteral("標準");
inline const QString kExit = QStringLiteral("終了");
inline const QString kLoad = QStringLiteral("読み込み");
inline const QString kSave = QStringLiteral("保存");
inline const QString kTopLeft = QStringLiteral("左上リセット");
inline const QString kCentre = QStringLiteral("中央調整");
inline const QString kTaskbar = QStringLiteral("タスクバー調整");
inline const QString kAdjust = QStringLiteral("位置調整");
inline const QString kStretch = QStringLiteral("画面サイズに調整");
inline const QString kCrop = QStringLiteral("サイズ外カット");

// The first entry is the one chosen; the second names every format that loads, as the load's
// refusal does.
inline const QString kOpenFilter = QStringLiteral(
    "画像ファイル|*.gif;*.bmp;*.jpg;*.jpeg"
    "|読み込めるすべての画像（GIF・BMP・JPEG・PNG・WebP・HEIC・AVIF・JPEG XL・TIFF）"
    "|*.gif;*.bmp;*.jpg;*.jpeg;*.png;*.webp;*.heic;*.heif;*.avif;*.jxl;*.tif;*.tiff");
// The first entry is the one chosen; the format follows the name's extension, BMP without one.
inline const QString kSaveFilter = QStringLiteral(
    "画像ファイル|*.bmp|PNG 画像（.png）|*.png|JPEG 画像（.jpg・.jpeg）|*.jpg;*.jpeg"
    "|WebP 画像（.webp）|*.webp");

inline const QString kLoading = QStringLiteral("読み込み中....");
inline const QString kSaving = QStringLiteral("保存中....");
inline const QString kSaved = QStringLiteral("保存終了");
inline const QString kStretching = QStringLiteral("調整中......");
inline const QString kProcessing = QStringLiteral("処理中．．．．");
inline const QString kCutFailed = QStringLiteral("正常にカットできませんでした。");
inline const QString kOverwriteQuestion = QStringLiteral("ファイルが存在しますが上書きしますか？");
inline const QString kOverwriteTitle = QStringLiteral("保存");

inline const QString kAutoCutPrefix = QStringLiteral("自動カット(");
inline const QString kAutoCutSuffix = QStringLiteral("%)");
inline const QString kStepPrefix = QStringLiteral("位置調整 ");
inline const QString kStepSuffix = QStringLiteral("ドット単位");

// What screen readers call the controls without a caption of their own.
inline const QString kSliderName = QStringLiteral("壁紙のサイズ");
inline const QString kProgressName = QStringLiteral("進み具合");
inline const QString kStepScrollName = QStringLiteral("位置調整の移動量（ドット）");
inline const QString kToleranceScrollName = QStringLiteral("自動カットの許容範囲（%）");

// Failures the window reports in a message box: what failed, the path, and why.
inline const QString kLoadFailedTitle = QStringLiteral("読み込み");
inline const QString kLoadFailed = QStringLiteral("次のファイルを読み込めませんでした。\n%1\n\n%2");
inline const QString kSaveFailedTitle = QStringLiteral("保存");
inline const QString kSaveFailed = QStringLiteral("次のファイルに保存できませんでした。\n%1\n\n%2");
inline const QString kSaveStatusFailed = QStringLiteral("保存できませんでした");

// The context menu of the surface; the screen's size goes between the brackets.
inline const QString kMenuScreenSize = QStringLiteral("この画面のサイズ（%1）");
inline const QString kMenuFit = QStringLiteral("全体を画面に合わせる");
inline const QString kMenuFill = QStringLiteral("画面を埋める");
inline const QString kMenuRevert = QStringLiteral("読み込んだ画像に戻す");
inline const QString kMenuUndo = QStringLiteral("元に戻す");
inline const QString kMenuRedo = QStringLiteral("やり直し");
inline const QString kMenuSetWallpaper = QStringLiteral("壁紙に設定");
inline const QString kWallpaperSet = QStringLiteral("壁紙に設定しました");
inline const QString kWallpaperNotWritten =
    QStringLiteral("壁紙のファイルを書けませんでした。\n%1\n\n%2");
inline const QString kWallpaperNotSet =
    QStringLiteral("このデスクトップに壁紙を設定できませんでした。\n%1\n\n%2");
inline const QString kScaledTooLarge =
    QStringLiteral("画像が大きくなりすぎるため、拡大できません（%1×%2 ドット）。");
inline const QString kScaledNoMemory =
    QStringLiteral("メモリが足りないため、%1×%2 ドットの画像を作れませんでした。");

// A drop: what is not a file on this computer, and a drop of several files.
inline const QString kNotLocalFile =
    QStringLiteral("このコンピューター上のファイルではありません。");
inline const QString kFirstOfSeveral =
    QStringLiteral("%1 個のファイルのうち、最初のファイルだけを読み込みました。");
}  // namespace text

}  // namespace ordelux
