// The window's Japanese words for every code of a failure: a load, a save, the desktop's.
#include "window/failure_texts.h"

#include "desktops/desktop_error.h"
#include "desktops/desktop_traits.h"
#include "imageio/file_path.h"
#include "imageio/picture_errors.h"
#include "imageio/picture_limits.h"

namespace ordelux::text {

namespace {

// Turns a failure's code into a Japanese sentence, filling in the numbers, paths and details that
// the failure carries. failureText at the end is the way in: it finds which family the code
// belongs to and hands the code and the whole failure to that family's switch. Desktop failures
// can wrap another failure, so desktopText calls failureText again for the cause and sets the
// resulting sentence inside its own. Nothing here keeps state; which field means what depends on
// the code, so a sentence and the place that fills in the failure must agree.
QString loadText(LoadError load, const Failure& failure) {
    const qint64 width = failure.width;
    const qint64 height = failure.height;
    switch (load) {
        case LoadError::Directory:
            return QStringLiteral("フォルダーです。画像ファイルを選んでください。");
        case LoadError::DanglingLink:
            return QStringLiteral("リンク先のファイルがありません。");
        case LoadError::Missing:
            return QStringLiteral("ファイルが見つかりません。");
        case LoadError::PathTooLong:
            return QStringLiteral("ファイル名かパスが長すぎます。");
        case LoadError::Unreachable:
            return QStringLiteral(
                "途中のフォルダーに入れないか、フォルダーではないため、ファイルにたどり着けません"
                "。");
        case LoadError::NotOrdinary:
            return QStringLiteral("通常のファイルではありません。");
        case LoadError::NoReadPermission:
            return QStringLiteral("ファイルを読む権限がありません。");
        case LoadError::Empty:
            return QStringLiteral("ファイルが空です（0 バイト）。");
        case LoadError::TooLargeFile:
            return QStringLiteral("ファイルが大きすぎます。");
        case LoadError::UnknownFormat:
            return QStringLiteral(
                "画像ファイルではないか、対応していない形式です。"
                "読み込めるのは GIF、BMP、JPEG、PNG、WebP、HEIC/HEIF、AVIF、JPEG XL、TIFF です。");
        case LoadError::Incomplete:
            return QStringLiteral("ファイルが途中で切れているか、壊れています。");
        case LoadError::Corrupt:
            return QStringLiteral("画像のデータが壊れています。");
        // Here count is what the file has and limit is what is accepted: 600 and 500 would read as
        // 600 scans, with up to 500 readable. Chained arg calls fill the lowest marker left, so
        // their order must follow the marker numbers.
        case LoadError::TooManyScans:
            return QStringLiteral(
                       "JPEG の走査（スキャン）が多すぎます（%1 回）。読み込めるのは %2 "
                       "回までです。")
                .arg(failure.count)
                .arg(failure.limit);
        case LoadError::OutOfMemory:
            // Memory can run out before the picture's size is known. One side at zero or below is
            // enough to choose the sentence without a size: 0×600 would otherwise be shown to the
            // user as a real measure.
            if (width <= 0 || height <= 0)
                return QStringLiteral("メモリが足りません。ファイルを読み込めませんでした。");
            return QStringLiteral("メモリが足りません。%1×%2 ドットの画像を読み込めませんでした。")
                .arg(width)
                .arg(height);
        // Two limits in one sentence: the longest side alone, and an area given as a square. One
        // arg call replaces each occurrence of its marker, so the last value fills both sides of
        // %4×%4 and a fifth arg would find no marker.
        case LoadError::TooLargePicture:
            return QStringLiteral(
                       "画像が大きすぎます（%1×%2 ドット）。読み込めるのは一辺 %3 ドットまで、"
                       "面積 %4×%4 ドット分までです。")
                .arg(width)
                .arg(height)
                .arg(kMaxPictureLongSide)
                .arg(kMaxPictureSide);
        // In this code count is the sample precision in bits, not a number of things.
        case LoadError::JpegPrecision:
            return QStringLiteral("%1 ビットの JPEG には対応していません。").arg(failure.count);
        case LoadError::System:
            return QStringLiteral("（%1）").arg(failure.detail);
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators can point at
    // a code added without words. A value that matches no case leaves with an empty string.
    return QString();
}

// Why a folder could not be made, as the desktop code's words said it.
QString folderReasonText(const Failure& why) {
    // A cause that holds no SaveError is treated as System, which has no case of its own and so
    // reaches the default: the failure's detail is returned as it is. The result is the tail of a
    // longer sentence, set after a colon by saveText's FolderNotMade, so these words differ from
    // those saveText uses for the same codes.
    switch (why.as<SaveError>().value_or(SaveError::System)) {
        case SaveError::FileNotWritable:
        case SaveError::FolderNotWritable:
            return QStringLiteral("そこにフォルダーを作る権限がありません");
        case SaveError::NotAFolder:
            return QStringLiteral("途中に、フォルダーではないファイルがあります");
        case SaveError::ReadOnly:
            return QStringLiteral("読み取り専用の場所です。");
        // A full disk and a used-up quota share one reason here, while saveText tells them apart.
        case SaveError::DiskFull:
        case SaveError::Quota:
            return QStringLiteral("ディスクの空きが足りません。");
        case SaveError::NameTooLong:
            return QStringLiteral("パスが長すぎます");
        default:
            return why.detail;
    }
}

QString saveText(SaveError save, const Failure& failure) {
    switch (save) {
        case SaveError::NothingToSave:
            return QStringLiteral("保存する画像がありません。");
        // The numbers are the picture's own size, not the format's limit.
        case SaveError::BmpLimit:
            return QStringLiteral("%1×%2 ドットの画像は BMP 形式の上限を超えるため保存できません。")
                .arg(failure.width)
                .arg(failure.height);
        case SaveError::IsDirectory:
            return QStringLiteral("同じ名前のフォルダーがあります。");
        case SaveError::NotOrdinary:
            return QStringLiteral(
                "同じ名前で、通常のファイルではないもの（デバイス、パイプ、ソケットなど）があります"
                "。"
                "置き換えはしません。");
        case SaveError::NoFolder:
            return QStringLiteral("保存先のフォルダーがありません。");
        case SaveError::NotAFolder:
            return QStringLiteral("保存先のパスの途中に、フォルダーではないファイルがあります。");
        case SaveError::FileNotWritable:
            return QStringLiteral("このファイルに書き込む権限がありません。");
        case SaveError::FolderNotWritable:
            return QStringLiteral("保存先のフォルダーに書き込む権限がありません。");
        case SaveError::NoFilesHere:
            return QStringLiteral("この場所にはファイルを保存できません。");
        case SaveError::DiskFull:
            return QStringLiteral("ディスクの空きが足りません。");
        case SaveError::Quota:
            return QStringLiteral("ディスクの使用量の上限（クォータ）に達しています。");
        case SaveError::ReadOnly:
            return QStringLiteral("読み取り専用の場所です。");
        case SaveError::TooLarge:
            return QStringLiteral("ファイルが大きすぎて、この場所には保存できません。");
        case SaveError::Io:
            return QStringLiteral("ディスクの読み書きでエラーが起きました。");
        case SaveError::BadName:
            return QStringLiteral("ファイル名が正しくありません。");
        case SaveError::NameTooLong:
            return QStringLiteral("ファイル名かパスが長すぎます。");
        case SaveError::LinkLoop:
            return QStringLiteral("シンボリックリンクが循環しています。");
        case SaveError::NoMemory:
            return QStringLiteral("メモリが足りません。");
        case SaveError::Encoder:
            return QStringLiteral("画像を書き出せませんでした（%1）。").arg(failure.detail);
        case SaveError::System:
            return QStringLiteral("思いがけないエラーで保存できませんでした（%1）。")
                .arg(failure.detail);
        case SaveError::NameTaken:
            return QStringLiteral("同じ名前のファイルがすでにあります。");
        case SaveError::NotOwnFile:
            return QStringLiteral(
                "同じ名前の、ほかのユーザーのファイルがあります。置き換えはしません。");
        // The two literals around the split marker are joined at compile time, so arg sees a whole
        // %1. The link's name comes from detail here, not from path.
        case SaveError::ForeignLink:
            return QStringLiteral(
                       "「%"
                       "1」は、だれでも書き込める共有のフォルダーにほかのユーザーが置いたリンクです"
                       "。"
                       "たどらずに保存をやめました。")
                .arg(failure.detail);
        case SaveError::DanglingLink:
            return QStringLiteral(
                "同じ名前の、リンク先のないリンクがあります。リンクの先に新しいファイルは作りません"
                "。");
        // The cause is optional and is tested before it is dereferenced; without one, nothing
        // follows the colon. It goes through folderReasonText rather than failureText, because the
        // sentences of saveText speak of saving a file, not of making a folder.
        case SaveError::FolderNotMade:
            return QStringLiteral("フォルダー %1 を作れません: %2")
                .arg(displayedPath(failure.path),
                     failure.cause ? folderReasonText(*failure.cause) : QString());
    }
    return QString();
}

QString desktopTitle(DesktopKind desktop) {
    // A null title in the traits means that the desktop has no product name to show. Wlroots is
    // then described as this Wayland compositor, and whatever else lacks a title as the X11 root
    // window, so the result is never empty for want of a title.
    if (const char* title = traitsOf(desktop).title) return QString::fromLatin1(title);
    if (desktop == DesktopKind::Wlroots) return QStringLiteral("この Wayland コンポジター");
    return QStringLiteral("X11 のルートウィンドウ");
}

// The desktop a code names by its --desktop name.
QString titleOfNamed(const QString& optionName) {
    // A name that desktopCalled does not know falls back to Other, so the sentence still gets a
    // subject.
    return desktopTitle(desktopCalled(optionName).value_or(DesktopKind::Other));
}

QString desktopText(DesktopError desktop, const Failure& failure) {
    const QString& path = failure.path;
    const QString& detail = failure.detail;
    // Built before the switch for whichever case needs it, and empty when there is no cause. The
    // call goes back through failureText, so the cause may be of another family, such as a
    // SaveError under CompositionNotWritten, and may have a cause of its own; the recursion ends
    // at the failure without one.
    const QString cause = failure.cause ? failureText(*failure.cause) : QString();
    switch (desktop) {
        case DesktopError::NotInstalled:
            return QStringLiteral("%1 がインストールされていません").arg(path);
        // Both values go into one arg call, which fills the markers in a single pass. With two
        // chained calls, a path that itself contains %2 would have that part replaced by the
        // detail.
        case DesktopError::CannotRun:
            return QStringLiteral("%1 を実行できません: %2").arg(path, detail);
        case DesktopError::TimedOut:
            return QStringLiteral("%1 が終わりませんでした").arg(path);
        // The colon belongs to the inserted value, not to the sentence: with detail "x" the end
        // reads ": x", and with no detail the sentence simply stops.
        case DesktopError::ProgramFailed:
            return QStringLiteral("%1 が失敗しました%2")
                .arg(path, detail.isEmpty() ? QString() : QStringLiteral(": ") + detail);
        case DesktopError::CannotStart:
            if (detail.isEmpty()) return QStringLiteral("%1 を起動できません").arg(path);
            return QStringLiteral("%1 を起動できません: %2").arg(path, detail);
        case DesktopError::EndedAtOnce:
            return QStringLiteral("%1 がすぐに終了しました").arg(path);
        case DesktopError::NoDesktop:
            return QStringLiteral(
                "壁紙を設定するデスクトップがありません。XDG_CURRENT_DESKTOP "
                "に知っているデスクトップがなく、DISPLAY も設定されていません");
        case DesktopError::NoDisplaySet:
            return QStringLiteral(
                "画面を調べるディスプレイがありません（DISPLAY が設定されていません）");
        case DesktopError::DisplayNotOpened:
            return QStringLiteral("ディスプレイ %1 を開けません").arg(detail);
        case DesktopError::NoScreen:
            return QStringLiteral("ディスプレイに画面がありません");
        // count is the number of pictures and limit the number of screens, so 3 and 2 read as
        // three pictures for two screens. limit is no upper bound here.
        case DesktopError::PicturesForScreens:
            return QStringLiteral("画像が %1 枚、画面が %2 つです")
                .arg(failure.count)
                .arg(failure.limit);
        // detail holds a desktop's option name, which titleOfNamed turns into the title shown to
        // the user.
        case DesktopError::CannotSpan:
            return QStringLiteral("%1 では 1 枚の画像を複数の画面にまたがって表示できません")
                .arg(titleOfNamed(detail));
        case DesktopError::NoMemoryForComposition:
            return QStringLiteral("メモリが足りないため、%1×%2 ドットの壁紙を作れません")
                .arg(failure.width)
                .arg(failure.height);
        case DesktopError::CannotReadBack:
            return QStringLiteral("%1 を読み戻せません").arg(path);
        case DesktopError::CompositionNotWritten:
            return QStringLiteral("%1 に書き出せません: %2").arg(path, cause);
        case DesktopError::LockScreenNotSet:
            return QStringLiteral("壁紙は設定しましたが、ロック画面は設定できませんでした: %1")
                .arg(cause);
        // detail packs two values, split at its first space: "key a b" gives "key" and "a b", so
        // the second may contain spaces but the first may not. Without a space the second is
        // empty.
        case DesktopError::SettingNotKept:
            return QStringLiteral(
                       "デスクトップの設定に %1 %2 "
                       "が残りませんでした（セッションの設定サービスは動いていますか？）")
                .arg(detail.section(QLatin1Char(' '), 0, 0), detail.section(QLatin1Char(' '), 1));
        case DesktopError::NoPlasmaShellForScreens:
            return QStringLiteral(
                "画面ごとに画像を設定するための Plasma "
                "のシェルが、セッションバスで応答しません（plasma-apply-wallpaperimage "
                "ではすべての画面に同じ画像しか設定できません）");
        case DesktopError::PlasmaShellRefused:
            return QStringLiteral("Plasma のシェルが壁紙を受け付けませんでした: %1").arg(detail);
        // The program that was asked is named by detail in this code and the next, while the codes
        // for a program that would not run name it by path.
        case DesktopError::NoOutputList:
            return QStringLiteral("%1 が出力の一覧を表示しませんでした").arg(detail);
        case DesktopError::NoEnabledOutput:
            return QStringLiteral("%1 によると、有効な出力がありません").arg(detail);
        case DesktopError::NoOutput:
            return QStringLiteral("壁紙を表示する出力がありません");
        case DesktopError::RecordFolderNotMade:
            return QStringLiteral("フォルダー %1 を作れません").arg(path);
        case DesktopError::SwaybgNotRecorded:
            return QStringLiteral("%1 に swaybg の記録を残せません").arg(path);
        case DesktopError::SwaybgCannotShowWebp:
            return QStringLiteral(
                "swaybg は WebP の画像を表示できません。PNG、JPEG、BMP "
                "のどれかで壁紙を書き出してください");
        // The markers stand in reverse order because the Japanese sentence names the output first:
        // path "/a.png" and detail "DP-1" read as DP-1 and then /a.png. The arguments still follow
        // the marker numbers.
        case DesktopError::SwaybgEnded:
            return QStringLiteral("swaybg は %2 に %1 を表示しないまま終了しました")
                .arg(path, detail);
        case DesktopError::HyprpaperRefused:
            return QStringLiteral("hyprpaper が %1 を受け付けませんでした: %2").arg(path, detail);
        case DesktopError::HyprpaperLineBreak:
            return QStringLiteral("hyprpaper には改行を含む名前を渡せません");
        case DesktopError::NoXDisplay:
            return QStringLiteral("X ディスプレイを開けません");
        case DesktopError::NoSuchXScreen:
            return QStringLiteral("X ディスプレイにその画面がありません");
        // count carries the root window's colour depth here, and the X server's error number in
        // RootRefused.
        case DesktopError::RootColourFormat:
            return QStringLiteral(
                       "ルートウィンドウの色の形式（深さ %1）が 24 "
                       "ビットのトゥルーカラーではありません")
                .arg(failure.count);
        case DesktopError::NoMemoryForRoot:
            return QStringLiteral("メモリが足りないため、ルートウィンドウの画像を作れません");
        case DesktopError::RootPropertiesRefused:
            return QStringLiteral(
                "X サーバーがルートのピックスマップのプロパティを受け付けませんでした");
        case DesktopError::RootRefused:
            return QStringLiteral(
                       "X サーバーがルートウィンドウの背景を受け付けませんでした（エラー %1）")
                .arg(failure.count);
        case DesktopError::DisplayBroke:
            return QStringLiteral("X ディスプレイとの接続が切れました");
        case DesktopError::DataFolderForeignLink:
            return QStringLiteral("%1 はほかのユーザーのリンクです。使いません").arg(path);
        case DesktopError::DataFolderUnusable:
            return QStringLiteral("フォルダー %1 を使えません").arg(path);
        case DesktopError::DataFolderNotOwn:
            return QStringLiteral("フォルダー %1 はほかのユーザーのものです。使いません").arg(path);
        // The path appears twice, the second time inside the chmod command offered to the user;
        // the single arg fills both.
        case DesktopError::DataFolderWritableByOthers:
            return QStringLiteral(
                       "フォルダー %1 にはほかのユーザーも書き込めます。使いません（chmod go-w "
                       "%1）")
                .arg(path);
        // From here to the end of the switch the words tell of a wallpaper that was set or is
        // still to appear, with a remark about it, rather than of a change that was refused.
        case DesktopError::SwaybgStillBusy:
            return QStringLiteral("swaybg はまだ %1 の処理中です。終わりしだい表示されます")
                .arg(detail);
        case DesktopError::SwayBackgroundMayCover:
            return QStringLiteral("sway 自身の背景が壁紙を覆ったままかもしれません: %1").arg(cause);
        case DesktopError::LockScreenShowsWallpaper:
            return QStringLiteral(
                "Cinnamon "
                "のロック画面には専用の画像がありません。デスクトップの壁紙が表示されます");
        case DesktopError::NoLockScreenPicture:
            return QStringLiteral(
                       "%1 にはロック画面の画像を設定する方法がありません。壁紙だけを設定しました")
                .arg(titleOfNamed(detail));
    }
    return QString();
}

}  // namespace

QString failureText(const Failure& failure) {
    // The first family that matches decides the text, even if its switch returns an empty string.
    // words is used only when the code belongs to none of the three, so words given along with a
    // known code are not shown. A new family of codes needs its own line here.
    if (const auto load = failure.as<LoadError>()) return loadText(*load, failure);
    if (const auto save = failure.as<SaveError>()) return saveText(*save, failure);
    if (const auto desktop = failure.as<DesktopError>()) return desktopText(*desktop, failure);
    return failure.words;
}

}  // namespace ordelux::text
