// Why a picture did not load, in the user's words: the texts the loader's parts share.
#pragma once

#include <QSize>
#include <QString>

namespace ordelux {

namespace reason {

inline const QString kDirectory = QStringLiteral("フォルダーです。画像ファイルを選んでください。");
inline const QString kDanglingLink = QStringLiteral("リンク先のファイルがありません。");
inline const QString kMissing = QStringLiteral("ファイルが見つかりません。");
inline const QString kNotOrdinary = QStringLiteral("通常のファイルではありません。");
inline const QString kNoReadPermission = QStringLiteral("ファイルを読む権限がありません。");
inline const QString kEmpty = QStringLiteral("ファイルが空です（0 バイト）。");
inline const QString kTooLargeFile = QStringLiteral("ファイルが大きすぎます。");
inline const QString kUnknownFormat = QStringLiteral(
    "画像ファイルではないか、対応していない形式です。"
    "読み込めるのは GIF、BMP、JPEG、PNG、WebP です。");
inline const QString kIncomplete = QStringLiteral("ファイルが途中で切れているか、壊れています。");
inline const QString kCorrupt = QStringLiteral("画像のデータが壊れています。");
inline const QString kTooManyScans =
    QStringLiteral("JPEG の走査（スキャン）が多すぎます（%1 回）。読み込めるのは %2 回までです。");
inline const QString kOutOfMemory =
    QStringLiteral("メモリが足りません。%1×%2 ドットの画像を読み込めませんでした。");
inline const QString kOutOfMemoryForFile =
    QStringLiteral("メモリが足りません。ファイルを読み込めませんでした。");
inline const QString kTooLargePicture = QStringLiteral(
    "画像が大きすぎます（%1×%2 ドット）。読み込めるのは一辺 %3 ドットまで、"
    "面積 %4×%4 ドット分までです。");
inline const QString kOther = QStringLiteral("（%1）");

// Short of memory for a picture of this size; for the file when its size is not yet known (a
// QSize() would otherwise read as -1×-1).
inline QString outOfMemory(QSize size) {
    return size.isEmpty() ? kOutOfMemoryForFile : kOutOfMemory.arg(size.width()).arg(size.height());
}

}  // namespace reason

}  // namespace ordelux
