// The window's Japanese words for every code of a failed load or save.
#include "window/failure_texts.h"

#include "imageio/picture_limits.h"

namespace ordelux::text {

namespace {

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
        case LoadError::TooManyScans:
            return QStringLiteral(
                       "JPEG の走査（スキャン）が多すぎます（%1 回）。読み込めるのは %2 "
                       "回までです。")
                .arg(failure.count)
                .arg(failure.limit);
        case LoadError::OutOfMemory:
            if (width <= 0 || height <= 0)
                return QStringLiteral("メモリが足りません。ファイルを読み込めませんでした。");
            return QStringLiteral("メモリが足りません。%1×%2 ドットの画像を読み込めませんでした。")
                .arg(width)
                .arg(height);
        case LoadError::TooLargePicture:
            return QStringLiteral(
                       "画像が大きすぎます（%1×%2 ドット）。読み込めるのは一辺 %3 ドットまで、"
                       "面積 %4×%4 ドット分までです。")
                .arg(width)
                .arg(height)
                .arg(kMaxPictureLongSide)
                .arg(kMaxPictureSide);
        case LoadError::JpegPrecision:
            return QStringLiteral("%1 ビットの JPEG には対応していません。").arg(failure.count);
        case LoadError::System:
            return QStringLiteral("（%1）").arg(failure.detail);
    }
    return QString();
}

QString saveText(SaveError save, const Failure& failure) {
    switch (save) {
        case SaveError::NothingToSave:
            return QStringLiteral("保存する画像がありません。");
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
    }
    return QString();
}

}  // namespace

QString failureText(const Failure& failure) {
    if (const auto load = failure.as<LoadError>()) return loadText(*load, failure);
    if (const auto save = failure.as<SaveError>()) return saveText(*save, failure);
    return failure.words;
}

}  // namespace ordelux::text
