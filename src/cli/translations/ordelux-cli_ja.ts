<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>CliWords</name>
    <message>
        <source>needs about %1 MB of memory, more than the %2 MB this run may use</source>
        <translation>約 %1 MB のメモリが必要です。この実行で使えるのは %2 MB までです</translation>
    </message>
    <message>
        <source>no picture given</source>
        <translation>画像が指定されていません</translation>
    </message>
    <message>
        <source>--apply takes one picture</source>
        <translation>--apply に指定できる画像は 1 つです</translation>
    </message>
    <message>
        <source>--apply puts one wallpaper on the desktop; use --span rather than --size screens</source>
        <translation>--apply はデスクトップに壁紙を 1 枚設定します。--size screens ではなく --span を使ってください</translation>
    </message>
    <message>
        <source>no output given (-o)</source>
        <translation>出力先が指定されていません（-o）</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>不明なオプションです: %1</translation>
    </message>
    <message>
        <source>--size takes WxH, 1 to %1 each, screen or screens, not %2</source>
        <translation>--size には 幅x高さ（それぞれ 1～%1）、screen または screens を指定します。%2 は指定できません</translation>
    </message>
    <message>
        <source>give --size or --preset once</source>
        <translation>--size か --preset を 1 回だけ指定してください</translation>
    </message>
    <message>
        <source>--preset takes 1 to 8, not %1</source>
        <translation>--preset には 1～8 を指定します。%1 は指定できません</translation>
    </message>
    <message>
        <source>--span takes its size from the screens; give no --size or --preset</source>
        <translation>--span は画面からサイズを決めます。--size や --preset は指定しないでください</translation>
    </message>
    <message>
        <source>--format takes bmp, png, jpeg or webp, not %1</source>
        <translation>--format には bmp、png、jpeg、webp のいずれかを指定します。%1 は指定できません</translation>
    </message>
    <message>
        <source>--format %1 does not match the name %2</source>
        <translation>--format %1 がファイル名 %2 と合いません</translation>
    </message>
    <message>
        <source>unknown extension .%1 of %2; known: %3 (or give --format)</source>
        <translation>%2 の拡張子 .%1 は使えません。使えるのは %3 です（または --format を指定してください）</translation>
    </message>
    <message>
        <source>--output needs a value</source>
        <translation>--output に値がありません</translation>
    </message>
    <message>
        <source>--jobs takes 1 to 1024, not %1</source>
        <translation>--jobs には 1～1024 を指定します。%1 は指定できません</translation>
    </message>
    <message>
        <source>--quality takes 1 to 100, not %1</source>
        <translation>--quality には 1～100 を指定します。%1 は指定できません</translation>
    </message>
    <message>
        <source>--quality is for jpeg and webp, not %1</source>
        <translation>--quality は jpeg と webp のためのものです。%1 には使えません</translation>
    </message>
    <message>
        <source>--lossless is for webp, not %1</source>
        <translation>--lossless は webp のためのものです。%1 には使えません</translation>
    </message>
    <message>
        <source>give --quality or --lossless, not both</source>
        <translation>--quality と --lossless はどちらか一方だけを指定してください</translation>
    </message>
    <message>
        <source>--autocut takes 0.25 to 100 in quarter steps, not %1</source>
        <translation>--autocut には 0.25～100 を 0.25 刻みで指定します。%1 は指定できません</translation>
    </message>
    <message>
        <source>give only one of --stretch, --fit, --fill</source>
        <translation>--stretch、--fit、--fill はどれか 1 つだけを指定してください</translation>
    </message>
    <message>
        <source>--place takes topleft, center or X,Y, not %1</source>
        <translation>--place には topleft、center または X,Y を指定します。%1 は指定できません</translation>
    </message>
    <message>
        <source>--taskbar takes a count 0 or more, not %1</source>
        <translation>--taskbar には 0 以上の回数を指定します。%1 は指定できません</translation>
    </message>
    <message>
        <source>--tile covers the whole frame; give no --background</source>
        <translation>--tile は全体を覆います。--background は指定しないでください</translation>
    </message>
    <message>
        <source>--background takes #rrggbb, #rgb, an SVG colour name or blur, not %1</source>
        <translation>--background には #rrggbb、#rgb、SVG の色名または blur を指定します。%1 は指定できません</translation>
    </message>
    <message>
        <source>it is a folder, not a picture file</source>
        <translation>フォルダーです。画像ファイルを選んでください。</translation>
    </message>
    <message>
        <source>the link points to no file</source>
        <translation>リンク先のファイルがありません。</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>ファイルが見つかりません。</translation>
    </message>
    <message>
        <source>not an ordinary file</source>
        <translation>通常のファイルではありません。</translation>
    </message>
    <message>
        <source>no permission to read the file</source>
        <translation>ファイルを読む権限がありません。</translation>
    </message>
    <message>
        <source>the file is empty (0 bytes)</source>
        <translation>ファイルが空です（0 バイト）。</translation>
    </message>
    <message>
        <source>the file is too large</source>
        <translation>ファイルが大きすぎます。</translation>
    </message>
    <message>
        <source>not a picture file, or a format that is not supported (GIF, BMP, JPEG, PNG and WebP load)</source>
        <translation>画像ファイルではないか、対応していない形式です。読み込めるのは GIF、BMP、JPEG、PNG、WebP です。</translation>
    </message>
    <message>
        <source>the file is cut short or damaged</source>
        <translation>ファイルが途中で切れているか、壊れています。</translation>
    </message>
    <message>
        <source>the picture's data is damaged</source>
        <translation>画像のデータが壊れています。</translation>
    </message>
    <message>
        <source>the JPEG has too many scans (%1; at most %2 load)</source>
        <translation>JPEG の走査（スキャン）が多すぎます（%1 回）。読み込めるのは %2 回までです。</translation>
    </message>
    <message>
        <source>not enough memory to load the file</source>
        <translation>メモリが足りません。ファイルを読み込めませんでした。</translation>
    </message>
    <message>
        <source>not enough memory for a picture of %1x%2 dots</source>
        <translation>メモリが足りません。%1×%2 ドットの画像を読み込めませんでした。</translation>
    </message>
    <message>
        <source>the picture is too large (%1x%2 dots; at most %3 dots a side and the area of %4x%4 load)</source>
        <translation>画像が大きすぎます（%1×%2 ドット）。読み込めるのは一辺 %3 ドットまで、面積 %4×%4 ドット分までです。</translation>
    </message>
    <message>
        <source>there is no picture to save</source>
        <translation>保存する画像がありません。</translation>
    </message>
    <message>
        <source>a BMP of %1x%2 exceeds the format's limits</source>
        <translation>%1×%2 ドットの画像は BMP 形式の上限を超えるため保存できません。</translation>
    </message>
    <message>
        <source>a folder of that name is in the way</source>
        <translation>同じ名前のフォルダーがあります。</translation>
    </message>
    <message>
        <source>something of that name that is not an ordinary file (a device, a pipe, a socket) is in the way; it is not replaced</source>
        <translation>同じ名前で、通常のファイルではないもの（デバイス、パイプ、ソケットなど）があります。置き換えはしません。</translation>
    </message>
    <message>
        <source>the folder does not exist</source>
        <translation>保存先のフォルダーがありません。</translation>
    </message>
    <message>
        <source>a part of the path is a file, not a folder</source>
        <translation>保存先のパスの途中に、フォルダーではないファイルがあります。</translation>
    </message>
    <message>
        <source>no permission to write the file</source>
        <translation>このファイルに書き込む権限がありません。</translation>
    </message>
    <message>
        <source>no permission to write in the folder</source>
        <translation>保存先のフォルダーに書き込む権限がありません。</translation>
    </message>
    <message>
        <source>files cannot be saved in this place</source>
        <translation>この場所にはファイルを保存できません。</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>ディスクの空きが足りません。</translation>
    </message>
    <message>
        <source>the disk quota is reached</source>
        <translation>ディスクの使用量の上限（クォータ）に達しています。</translation>
    </message>
    <message>
        <source>the place is read-only</source>
        <translation>読み取り専用の場所です。</translation>
    </message>
    <message>
        <source>the file is too large for this place</source>
        <translation>ファイルが大きすぎて、この場所には保存できません。</translation>
    </message>
    <message>
        <source>the disk reported an input/output error</source>
        <translation>ディスクの読み書きでエラーが起きました。</translation>
    </message>
    <message>
        <source>the file name is not valid</source>
        <translation>ファイル名が正しくありません。</translation>
    </message>
    <message>
        <source>the file name or the path is too long</source>
        <translation>ファイル名かパスが長すぎます。</translation>
    </message>
    <message>
        <source>the symbolic links form a loop</source>
        <translation>シンボリックリンクが循環しています。</translation>
    </message>
    <message>
        <source>not enough memory</source>
        <translation>メモリが足りません。</translation>
    </message>
    <message>
        <source>the picture could not be encoded (%1)</source>
        <translation>画像を書き出せませんでした（%1）。</translation>
    </message>
    <message>
        <source>an unexpected error (%1)</source>
        <translation>思いがけないエラーが起きました（%1）。</translation>
    </message>
    <message>
        <source>xfconf-query %1 (%2 backdrops)</source>
        <translation>xfconf-query %1（背景 %2 か所）</translation>
    </message>
    <message>
        <source>the X11 root window</source>
        <translation>X11 のルートウィンドウ</translation>
    </message>
    <message>
        <source>Try 'ordelux-cli --help'.</source>
        <translation>詳しくは 'ordelux-cli --help' を実行してください。</translation>
    </message>
    <message>
        <source>, %1 failed</source>
        <translation>、%1 件失敗</translation>
    </message>
    <message>
        <source>cannot make the folder %1</source>
        <translation>フォルダー %1 を作れません</translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation>警告: %1</translation>
    </message>
    <message>
        <source>cannot set the wallpaper: %1 (written to %2)</source>
        <translation>壁紙を設定できません: %1（%2 に書き出しました）</translation>
    </message>
    <message>
        <source>set the wallpaper through %1: %2</source>
        <translation>%1 で壁紙を設定しました: %2</translation>
    </message>
    <message>
        <source>not enough memory for a wallpaper of %1x%2</source>
        <translation>メモリが足りないため、%1×%2 ドットの壁紙を作れません</translation>
    </message>
    <message>
        <source>auto cut found no border to cut; kept the whole picture</source>
        <translation>自動カットで切り取る縁が見つかりませんでした。画像全体を使います</translation>
    </message>
    <message>
        <source>the picture scaled to %1x%2 would be larger than the largest that loads (%3x%3 dots)</source>
        <translation>%1×%2 に拡大すると、読み込める最大の大きさ（%3×%3 ドット）を超えます</translation>
    </message>
    <message>
        <source>nothing of the picture lies inside the frame; not cropped</source>
        <translation>画像が枠の中にまったくありません。カットしませんでした</translation>
    </message>
    <message>
        <source>%1 exists (give --overwrite to replace it)</source>
        <translation>%1 はすでにあります（置き換えるには --overwrite を指定してください）</translation>
    </message>
    <message>
        <source>this system cannot write %1 files (Qt's image format plugins are missing)</source>
        <translation>このシステムでは %1 ファイルを書き出せません（Qt の画像形式プラグインがありません）</translation>
    </message>
    <message>
        <source>cannot load: %1</source>
        <translation>読み込めません: %1</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>%1 に書き出せません: %2</translation>
    </message>
    <message>
        <source>cannot make the output folder %1</source>
        <translation>出力先のフォルダー %1 を作れません</translation>
    </message>
    <message>
        <source>two pictures would both be written to %1</source>
        <translation>2 つの画像が同じ %1 に書き出されることになります</translation>
    </message>
    <message>
        <source>no screen to take the size from</source>
        <translation>サイズを決める画面がありません</translation>
    </message>
    <message>
        <source>the screens make a frame of %1x%2, beyond %3 a side</source>
        <translation>画面を合わせた枠は %1×%2 で、一辺 %3 を超えます</translation>
    </message>
    <message>
        <source>two wallpapers would both be written to %1</source>
        <translation>2 枚の壁紙が同じ %1 に書き出されることになります</translation>
    </message>
</context>
</TS>
