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
        <source>no output given (-o)</source>
        <translation>出力先が指定されていません（-o）</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>不明なオプションです: %1</translation>
    </message>
    <message>
        <source>unknown option %1; did you mean %2?</source>
        <translation>不明なオプションです: %1（%2 のことですか？）</translation>
    </message>
    <message>
        <source>-o %1 names a .%2 file, but %3 pictures are written into a folder: give a folder</source>
        <translation>-o %1 は .%2 ファイルの名前ですが、%3 枚の画像はフォルダーに書き出されます。フォルダーを指定してください</translation>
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
        <source>not a picture file, or a format that is not supported (GIF, BMP, JPEG, PNG, WebP, HEIC/HEIF, AVIF, JPEG XL and TIFF load)</source>
        <translation>画像ファイルではないか、対応していない形式です。読み込めるのは GIF、BMP、JPEG、PNG、WebP、HEIC/HEIF、AVIF、JPEG XL、TIFF です。</translation>
    </message>
    <message>
        <source>the file is cut short or damaged</source>
        <translation>ファイルが途中で切れているか、壊れています。</translation>
    </message>
    <message>
        <source>the picture&apos;s data is damaged</source>
        <translation>画像のデータが壊れています。</translation>
    </message>
    <message>
        <source>the JPEG has too many scans (%1; at most %2 load)</source>
        <translation>JPEG の走査（スキャン）が多すぎます（%1 回）。読み込めるのは %2 回までです。</translation>
    </message>
    <message>
        <source>%1-bit JPEG is not supported</source>
        <translation>%1 ビットの JPEG には対応していません。</translation>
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
        <source>a BMP of %1x%2 exceeds the format&apos;s limits</source>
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
        <source>Try &apos;ordelux-cli --help&apos;.</source>
        <translation>詳しくは &apos;ordelux-cli --help&apos; を実行してください。</translation>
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
        <source>its colour profile is damaged or unusable; its colours were taken as sRGB</source>
        <translation>カラープロファイルが壊れているか使えません。色は sRGB として読み込みました</translation>
    </message>
    <message>
        <source>its HDR colours name no primaries known here; they were tone-mapped as BT.2020</source>
        <translation>HDR の色の原色がわかりません。BT.2020 としてトーンマッピングしました</translation>
    </message>
    <message>
        <source>%1 exists (give --overwrite to replace it)</source>
        <translation>%1 はすでにあります（置き換えるには --overwrite を指定してください）</translation>
    </message>
    <message>
        <source>this system cannot write %1 files (Qt&apos;s image format plugins are missing)</source>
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
    <message>
        <source>%1 pictures for %2 screens: give one picture per screen, or one for all</source>
        <translation>画像が %1 枚、画面が %2 つです。画面ごとに 1 枚ずつか、全体に 1 枚を指定してください</translation>
    </message>
    <message>
        <source>cannot make a folder in %1</source>
        <translation>%1 にフォルダーを作れません</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>出力</translation>
    </message>
    <message>
        <source>the wallpaper file for one picture, or a folder for several; the format follows the extension (.bmp, .png, .jpg, .jpeg, .webp)</source>
        <translation>画像が 1 枚なら壁紙のファイル、複数ならフォルダー。形式は拡張子（.bmp、.png、.jpg、.jpeg、.webp）で決まります</translation>
    </message>
    <message>
        <source>PATH</source>
        <translation>パス</translation>
    </message>
    <message>
        <source>the format where the name does not say it (default bmp)</source>
        <translation>名前から形式がわからないときの形式（既定は bmp）</translation>
    </message>
    <message>
        <source>JPEG or WebP quality (default 90; WebP at 100 is lossless)</source>
        <translation>JPEG と WebP の画質（既定は 90。WebP は 100 で可逆圧縮）</translation>
    </message>
    <message>
        <source>lossless WebP</source>
        <translation>可逆圧縮の WebP</translation>
    </message>
    <message>
        <source>replace existing files</source>
        <translation>既存のファイルを置き換えます</translation>
    </message>
    <message>
        <source>leave existing files as they are and count them as done, so that a batch that was stopped can be run again to finish the rest</source>
        <translation>既存のファイルはそのまま残し、済んだものとして数えます。途中で止めた一括処理を、もう一度実行して残りを仕上げられます</translation>
    </message>
    <message>
        <source>Size of the frame</source>
        <translation>枠の大きさ</translation>
    </message>
    <message>
        <source>target size; screen: the primary screen of this display, in physical pixels; screens: one wallpaper per screen, named after it (default 1024x768)</source>
        <translation>作る大きさ。screen: このディスプレイのプライマリー画面の大きさ（物理ピクセル）。screens: 画面ごとに 1 枚ずつ、画面の名前を付けて作ります（既定は 1024x768）</translation>
    </message>
    <message>
        <source>WxH|screen|screens</source>
        <translation>幅x高さ|screen|screens</translation>
    </message>
    <message>
        <source>one of the window&apos;s eight sizes, 640x480 to 1280x1024</source>
        <translation>ウィンドウ版の 8 つの大きさのどれか（640x480～1280x1024）</translation>
    </message>
    <message>
        <source>one wallpaper over the bounding box of all screens, each screen&apos;s part made on its own</source>
        <translation>すべての画面を囲む範囲に 1 枚の壁紙を作ります。画面ごとの部分はそれぞれ別に作ります</translation>
    </message>
    <message>
        <source>1. Trim</source>
        <translation>1. 自動カット</translation>
    </message>
    <message>
        <source>trim uniform borders, tolerance 0.25 to 100 in quarter steps</source>
        <translation>一様な縁を切り取ります。許容度は 0.25～100 を 0.25 刻みで指定します</translation>
    </message>
    <message>
        <source>PERCENT</source>
        <translation>パーセント</translation>
    </message>
    <message>
        <source>2. Scale</source>
        <translation>2. 拡大・縮小</translation>
    </message>
    <message>
        <source>scale to the target size, aspect not kept</source>
        <translation>縦横比を保たずに、作る大きさに合わせます</translation>
    </message>
    <message>
        <source>scale keeping the aspect so that the whole picture fits</source>
        <translation>縦横比を保ったまま、画像全体が枠に収まるようにします</translation>
    </message>
    <message>
        <source>scale keeping the aspect so that the picture covers the frame</source>
        <translation>縦横比を保ったまま、画像が枠全体を覆うようにします</translation>
    </message>
    <message>
        <source>3. Place</source>
        <translation>3. 位置調整</translation>
    </message>
    <message>
        <source>where the picture goes (default topleft, or center after --fit or --fill)</source>
        <translation>画像を置く位置（既定は topleft。--fit か --fill のあとでは center）</translation>
    </message>
    <message>
        <source>lift the picture by N x 29 dots</source>
        <translation>画像を N×29 ドット持ち上げます</translation>
    </message>
    <message>
        <source>4. Crop</source>
        <translation>4. サイズ外カット</translation>
    </message>
    <message>
        <source>keep only the part inside the frame</source>
        <translation>枠の中の部分だけを残します</translation>
    </message>
    <message>
        <source>5. Compose</source>
        <translation>5. 仕上げ</translation>
    </message>
    <message>
        <source>repeat the picture from its place in both directions</source>
        <translation>画像をその位置から縦横に繰り返して並べます</translation>
    </message>
    <message>
        <source>what shows where the picture does not reach: #rrggbb, #rgb, an SVG colour name, or blur (the picture itself, blurred and darkened; default black)</source>
        <translation>画像が届かないところに見せるもの。#rrggbb、#rgb、SVG の色名、または blur（画像そのものをぼかして暗くしたもの）。既定は黒</translation>
    </message>
    <message>
        <source>COLOR|blur</source>
        <translation>色|blur</translation>
    </message>
    <message>
        <source>Desktop</source>
        <translation>デスクトップ</translation>
    </message>
    <message>
        <source>put the wallpaper on this desktop (made at the screen&apos;s size unless --size says otherwise; without -o it is kept under the user&apos;s data folder); with --size screens one picture for each screen from left to right, or one for all</source>
        <translation>このデスクトップに壁紙を設定します（--size の指定がなければ画面の大きさで作ります。-o がなければユーザーのデータフォルダーの下に置きます）。--size screens では、左の画面から順に 1 枚ずつ、または全体に 1 枚の画像を使います</translation>
    </message>
    <message>
        <source>with --apply: the lock screen&apos;s picture too</source>
        <translation>--apply と一緒に: ロック画面の画像も設定します</translation>
    </message>
    <message>
        <source>the desktop to set it on, in place of the one the session names: gnome, cinnamon, mate, xfce, kde, sway, hyprland, wlroots or x11</source>
        <translation>セッションが示すデスクトップの代わりに設定するデスクトップ。gnome、cinnamon、mate、xfce、kde、sway、hyprland、wlroots、x11 のどれか</translation>
    </message>
    <message>
        <source>NAME</source>
        <translation>名前</translation>
    </message>
    <message>
        <source>Running</source>
        <translation>実行</translation>
    </message>
    <message>
        <source>pictures worked on at once (default: the number of cores)</source>
        <translation>同時に処理する画像の数（既定はコアの数）</translation>
    </message>
    <message>
        <source>no progress and no warnings</source>
        <translation>進み具合も警告も表示しません</translation>
    </message>
    <message>
        <source>this text</source>
        <translation>この説明を表示します</translation>
    </message>
    <message>
        <source>the version</source>
        <translation>バージョンを表示します</translation>
    </message>
    <message>
        <source>Steps run in this order: autocut, stretch/fit/fill, place, taskbar, crop, compose.
Exit status: 0 all written (and applied), 1 some failed, 2 a usage error.
</source>
        <translation>処理はこの順に行います: autocut、stretch/fit/fill、place、taskbar、crop、仕上げ。
終了ステータス: 0 すべて書き出した（設定もした）、1 失敗したものがある、2 使い方の誤り。
</translation>
    </message>
    <message>
        <source>--apply takes one picture, or one per screen with --size screens</source>
        <translation>--apply に指定できる画像は 1 つです（--size screens では画面ごとに 1 つ）</translation>
    </message>
    <message>
        <source>Missing value after &apos;%1&apos;.</source>
        <translation>%1 に値がありません</translation>
    </message>
    <message>
        <source>Unexpected value after &apos;%1&apos;.</source>
        <translation>%1 には値を指定できません</translation>
    </message>
    <message>
        <source>give --overwrite or --skip-existing, not both</source>
        <translation>--overwrite と --skip-existing はどちらか一方だけを指定してください</translation>
    </message>
    <message>
        <source>--skip-existing needs -o: --apply replaces its own wallpaper</source>
        <translation>--skip-existing には -o が必要です。--apply は自分の壁紙を置き換えます</translation>
    </message>
    <message>
        <source>--lock-screen goes with --apply</source>
        <translation>--lock-screen は --apply と一緒に指定してください</translation>
    </message>
    <message>
        <source>--desktop takes %1, not %2</source>
        <translation>--desktop には %1 のどれかを指定します。%2 は指定できません</translation>
    </message>
    <message>
        <source>--taskbar takes a count 0 to %1, not %2</source>
        <translation>--taskbar には 0～%1 の回数を指定します。%2 は指定できません</translation>
    </message>
    <message>
        <source>the path or one of its names is too long for this system</source>
        <translation>ファイル名かパスが長すぎます。</translation>
    </message>
    <message>
        <source>cannot be reached: a folder on its way cannot be entered or is not a folder</source>
        <translation>途中のフォルダーに入れないか、フォルダーではないため、ファイルにたどり着けません。</translation>
    </message>
    <message>
        <source>a file of that name is there already</source>
        <translation>同じ名前のファイルがすでにあります。</translation>
    </message>
    <message>
        <source>the file of that name belongs to another user; it is not replaced</source>
        <translation>同じ名前の、ほかのユーザーのファイルがあります。置き換えはしません。</translation>
    </message>
    <message>
        <source>%1 is a link another user put in a folder that anyone may write to; it is not followed</source>
        <translation>「%1」は、だれでも書き込める共有のフォルダーにほかのユーザーが置いたリンクです。たどらずに保存をやめました。</translation>
    </message>
    <message>
        <source>a link to nothing has that name; no new file is made where it points</source>
        <translation>同じ名前の、リンク先のないリンクがあります。リンクの先に新しいファイルは作りません。</translation>
    </message>
    <message>
        <source>%1 is a link that belongs to another user; not used</source>
        <translation>%1 はほかのユーザーのリンクです。使いません</translation>
    </message>
    <message>
        <source>cannot use the folder %1</source>
        <translation>フォルダー %1 を使えません</translation>
    </message>
    <message>
        <source>the folder %1 belongs to another user; not used</source>
        <translation>フォルダー %1 はほかのユーザーのものです。使いません</translation>
    </message>
    <message>
        <source>the folder %1 may be written by others; not used (chmod go-w %1)</source>
        <translation>フォルダー %1 にはほかのユーザーも書き込めます。使いません（chmod go-w %1）</translation>
    </message>
    <message>
        <source>the desktop&apos;s settings did not keep %1 %2 (is the session&apos;s settings service running?)</source>
        <translation>デスクトップの設定に %1 %2 が残りませんでした（セッションの設定サービスは動いていますか？）</translation>
    </message>
    <message>
        <source>no desktop to set the wallpaper on: XDG_CURRENT_DESKTOP names none known and DISPLAY is not set</source>
        <translation>壁紙を設定するデスクトップがありません。XDG_CURRENT_DESKTOP に知っているデスクトップがなく、DISPLAY も設定されていません</translation>
    </message>
    <message>
        <source>cannot read back %1</source>
        <translation>%1 を読み戻せません</translation>
    </message>
    <message>
        <source>%1 is not installed</source>
        <translation>%1 がインストールされていません</translation>
    </message>
    <message>
        <source>cannot run %1: %2</source>
        <translation>%1 を実行できません: %2</translation>
    </message>
    <message>
        <source>%1 did not finish</source>
        <translation>%1 が終わりませんでした</translation>
    </message>
    <message>
        <source>%1 failed%2</source>
        <translation>%1 が失敗しました%2</translation>
    </message>
    <message>
        <source>cannot start %1: %2</source>
        <translation>%1 を起動できません: %2</translation>
    </message>
    <message>
        <source>cannot start %1</source>
        <translation>%1 を起動できません</translation>
    </message>
    <message>
        <source>%1 ended at once</source>
        <translation>%1 がすぐに終了しました</translation>
    </message>
    <message>
        <source>Plasma&apos;s shell (org.kde.PlasmaShell.evaluateScript)</source>
        <translation>Plasma のシェル（org.kde.PlasmaShell.evaluateScript）</translation>
    </message>
    <message>
        <source>no Plasma shell answers on the session bus to give each screen its picture (plasma-apply-wallpaperimage sets one picture for all)</source>
        <translation>画面ごとに画像を設定するための Plasma のシェルが、セッションバスで応答しません（plasma-apply-wallpaperimage ではすべての画面に同じ画像しか設定できません）</translation>
    </message>
    <message>
        <source>this Wayland compositor</source>
        <translation>この Wayland コンポジター</translation>
    </message>
    <message>
        <source>%1 pictures for %2 screens</source>
        <translation>画像が %1 枚、画面が %2 つです</translation>
    </message>
    <message>
        <source>%1 cannot span one picture over several screens</source>
        <translation>%1 では 1 枚の画像を複数の画面にまたがって表示できません</translation>
    </message>
    <message>
        <source>the wallpaper is set, the lock screen not: %1</source>
        <translation>壁紙は設定しましたが、ロック画面は設定できませんでした: %1</translation>
    </message>
    <message>
        <source>%1&apos;s lock screen has no picture of its own; it shows the desktop&apos;s wallpaper</source>
        <translation>%1 のロック画面には専用の画像がありません。デスクトップの壁紙が表示されます</translation>
    </message>
    <message>
        <source>the desktop&apos;s setting %1 %2 may not be changed (it is locked down, or its database is read-only)</source>
        <translation>デスクトップの設定 %1 %2 は変更できません（ロックされているか、設定のデータベースが読み取り専用です）</translation>
    </message>
    <message>
        <source>another program changed the desktop&apos;s setting %1 %2 while it was being set</source>
        <translation>デスクトップの設定 %1 %2 を設定している間に、ほかのプログラムが変更しました</translation>
    </message>
    <message>
        <source>the desktop takes file names as UTF-8 text, and %1 is none: name it with UTF-8 (-o)</source>
        <translation>デスクトップはファイル名を UTF-8 の文字列で受け取りますが、%1 はそうではありません。UTF-8 の名前を付けてください（-o）</translation>
    </message>
    <message>
        <source>Plasma&apos;s shell is not on the session bus (%1)</source>
        <translation>Plasma のシェルがセッションバスにありません（%1）</translation>
    </message>
    <message>
        <source>%1 has no lock-screen picture to set; only the wallpaper was set</source>
        <translation>%1 にはロック画面の画像を設定する方法がありません。壁紙だけを設定しました</translation>
    </message>
    <message>
        <source>Plasma&apos;s shell refused the wallpaper: %1</source>
        <translation>Plasma のシェルが壁紙を受け付けませんでした: %1</translation>
    </message>
    <message>
        <source>no display to take the screens from (DISPLAY is not set)</source>
        <translation>画面を調べるディスプレイがありません（DISPLAY が設定されていません）</translation>
    </message>
    <message>
        <source>cannot open the display %1</source>
        <translation>ディスプレイ %1 を開けません</translation>
    </message>
    <message>
        <source>the display has no screen</source>
        <translation>ディスプレイに画面がありません</translation>
    </message>
    <message>
        <source>%1 exists (give --overwrite to replace it, or --skip-existing to keep it)</source>
        <translation>%1 はすでにあります（置き換えるには --overwrite を、残すには --skip-existing を指定してください）</translation>
    </message>
    <message>
        <source>no permission to make a folder there</source>
        <translation>そこにフォルダーを作る権限がありません</translation>
    </message>
    <message>
        <source>a file that is not a folder stands on its way</source>
        <translation>途中に、フォルダーではないファイルがあります</translation>
    </message>
    <message>
        <source>the path is too long</source>
        <translation>パスが長すぎます</translation>
    </message>
    <message>
        <source>cannot make the folder %1: %2</source>
        <translation>フォルダー %1 を作れません: %2</translation>
    </message>
    <message>
        <source>%1 printed no list of outputs</source>
        <translation>%1 が出力の一覧を表示しませんでした</translation>
    </message>
    <message>
        <source>%1 tells of no enabled output</source>
        <translation>%1 によると、有効な出力がありません</translation>
    </message>
    <message>
        <source>cannot record swaybg in %1</source>
        <translation>%1 に swaybg の記録を残せません</translation>
    </message>
    <message>
        <source>swaybg cannot show a WebP picture; write a PNG, JPEG or BMP wallpaper for it</source>
        <translation>swaybg は WebP の画像を表示できません。PNG、JPEG、BMP のどれかで壁紙を書き出してください</translation>
    </message>
    <message>
        <source>swaybg ended without showing %1 on %2</source>
        <translation>swaybg は %2 に %1 を表示しないまま終了しました</translation>
    </message>
    <message>
        <source>swaybg is still busy with %1; it shows once it is done</source>
        <translation>swaybg はまだ %1 の処理中です。終わりしだい表示されます</translation>
    </message>
    <message>
        <source>sway&apos;s own background may still cover the wallpaper: %1</source>
        <translation>sway 自身の背景が壁紙を覆ったままかもしれません: %1</translation>
    </message>
    <message>
        <source>swaybg on %1 output(s)</source>
        <translation>swaybg（出力 %1 つ）</translation>
    </message>
    <message>
        <source>hyprpaper refused %1: %2</source>
        <translation>hyprpaper が %1 を受け付けませんでした: %2</translation>
    </message>
    <message>
        <source>hyprpaper cannot be given a name with a line break</source>
        <translation>hyprpaper には改行を含む名前を渡せません</translation>
    </message>
    <message>
        <source>hyprpaper on %1 output(s)</source>
        <translation>hyprpaper（出力 %1 つ）</translation>
    </message>
    <message>
        <source>swww on %1 output(s)</source>
        <translation>swww（出力 %1 つ）</translation>
    </message>
    <message>
        <source>no output to show the wallpaper on</source>
        <translation>壁紙を表示する出力がありません</translation>
    </message>
    <message>
        <source>the X server refused the root background (error %1)</source>
        <translation>X サーバーがルートウィンドウの背景を受け付けませんでした（エラー %1）</translation>
    </message>
    <message>
        <source>the connection to the X display broke</source>
        <translation>X ディスプレイとの接続が切れました</translation>
    </message>
    <message>
        <source>cannot open the X display</source>
        <translation>X ディスプレイを開けません</translation>
    </message>
    <message>
        <source>the X display has no such screen</source>
        <translation>X ディスプレイにその画面がありません</translation>
    </message>
    <message>
        <source>the root window&apos;s colour format (depth %1) is not one of 24-bit true colour</source>
        <translation>ルートウィンドウの色の形式（深さ %1）が 24 ビットのトゥルーカラーではありません</translation>
    </message>
    <message>
        <source>not enough memory for the root window&apos;s picture</source>
        <translation>メモリが足りないため、ルートウィンドウの画像を作れません</translation>
    </message>
    <message>
        <source>the X server refused the root pixmap properties</source>
        <translation>X サーバーがルートのピックスマップのプロパティを受け付けませんでした</translation>
    </message>
    <message>
        <source>Slideshow</source>
        <translation>スライドショー</translation>
    </message>
    <message>
        <source>show the pictures of the folder in turn on the desktop, each made for each screen by the options above; status: what is shown and when the next change comes; stop: end it, the last wallpaper staying up</source>
        <translation>フォルダーの画像を順にデスクトップに表示します。どの画像も上のオプションで画面ごとに作ります。status: 表示中の画像と次に替わる時刻、stop: 終了（最後の壁紙はそのまま）</translation>
    </message>
    <message>
        <source>FOLDER|status|stop</source>
        <translation>フォルダー|status|stop</translation>
    </message>
    <message>
        <source>the time between changes (default 30m)</source>
        <translation>替わる間隔（既定 30m）</translation>
    </message>
    <message>
        <source>a shuffled order, every picture once before any twice</source>
        <translation>順番をシャッフルします。すべての画像を 1 回ずつ表示してから繰り返します</translation>
    </message>
    <message>
        <source>run the slideshow in this process (for an autostart entry or a compositor&apos;s exec line) rather than by a systemd user timer</source>
        <translation>systemd のユーザータイマーではなく、このプロセスでスライドショーを動かします（自動起動エントリーやコンポジターの exec 行向け）</translation>
    </message>
    <message>
        <source>the slideshow&apos;s next picture now</source>
        <translation>スライドショーの次の画像を今すぐ表示します</translation>
    </message>
    <message>
        <source>the slideshow&apos;s previous picture again</source>
        <translation>スライドショーの前の画像をもう一度表示します</translation>
    </message>
    <message>
        <source>with --apply a picture, with --slideshow a folder, for the dark style&apos;s own wallpaper (GNOME)</source>
        <translation>ダークスタイル専用の壁紙（GNOME）: --apply では画像、--slideshow ではフォルダー</translation>
    </message>
    <message>
        <source>PICTURE|FOLDER</source>
        <translation>画像|フォルダー</translation>
    </message>
    <message>
        <source>usage: ordelux-cli [options] PICTURE... -o OUTPUT
       ordelux-cli [options] PICTURE --apply
       ordelux-cli [options] --slideshow FOLDER [--every 30m] [--shuffle]
Makes a wallpaper of an exact screen size from each picture (GIF, BMP, JPEG, PNG, WebP, HEIC/HEIF, AVIF, JPEG XL, TIFF).
</source>
        <translation>使い方: ordelux-cli [オプション] 画像... -o 出力先
        ordelux-cli [オプション] 画像 --apply
        ordelux-cli [オプション] --slideshow フォルダー [--every 30m] [--shuffle]
画像（GIF、BMP、JPEG、PNG、WebP、HEIC/HEIF、AVIF、JPEG XL、TIFF）1 枚ごとに、画面の大きさちょうどの壁紙を作ります。
</translation>
    </message>
    <message>
        <source>give one of --slideshow, --next, --previous</source>
        <translation>--slideshow、--next、--previous のうち 1 つだけを指定してください</translation>
    </message>
    <message>
        <source>--every, --shuffle and --foreground go with --slideshow FOLDER</source>
        <translation>--every、--shuffle、--foreground は --slideshow フォルダー と一緒に指定します</translation>
    </message>
    <message>
        <source>--every takes a time such as 90s, 15m or 2h (1s to 366d), not %1</source>
        <translation>--every には 90s、15m、2h のような時間（1s から 366d）を指定します。%1 は使えません</translation>
    </message>
    <message>
        <source>--dark goes with --apply or --slideshow FOLDER</source>
        <translation>--dark は --apply または --slideshow フォルダー と一緒に指定します</translation>
    </message>
    <message>
        <source>a slideshow takes its pictures from its folder: give no pictures, -o, --apply, --overwrite or --skip-existing</source>
        <translation>スライドショーは画像をフォルダーから取ります。画像、-o、--apply、--overwrite、--skip-existing は指定しないでください</translation>
    </message>
    <message>
        <source>the folder %1 holds no pictures</source>
        <translation>フォルダー %1 に画像がありません</translation>
    </message>
    <message>
        <source>no picture of the folder %1 loads: each is missing or damaged</source>
        <translation>フォルダー %1 の画像はどれも読み込めません。すべてなくなったか壊れています</translation>
    </message>
    <message>
        <source>%1 is no folder</source>
        <translation>%1 はフォルダーではありません</translation>
    </message>
    <message>
        <source>a slideshow of %1 is running already; end it first with ordelux-cli --slideshow stop</source>
        <translation>%1 のスライドショーがすでに動いています。先に ordelux-cli --slideshow stop で終了してください</translation>
    </message>
    <message>
        <source>no slideshow is running</source>
        <translation>動いているスライドショーはありません</translation>
    </message>
    <message>
        <source>%1 is no slideshow state of this program; not used (remove it to begin again)</source>
        <translation>%1 はこのプログラムのスライドショーの状態ではありません。使いません（削除すると最初から始められます）</translation>
    </message>
    <message>
        <source>the slideshow has shown no picture before this one</source>
        <translation>スライドショーはこの画像より前の画像をまだ表示していません</translation>
    </message>
    <message>
        <source>systemctl --user reaches no user manager here (%1); run the slideshow in the foreground instead, from an autostart entry or the compositor&apos;s exec line: ordelux-cli --slideshow FOLDER --foreground</source>
        <translation>ここでは systemctl --user がユーザーマネージャーに接続できません（%1）。代わりに自動起動エントリーやコンポジターの exec 行からスライドショーをフォアグラウンドで動かしてください: ordelux-cli --slideshow FOLDER --foreground</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>応答なし</translation>
    </message>
    <message>
        <source>%1 has no wallpaper of its own for the dark style</source>
        <translation>%1 にはダークスタイル専用の壁紙がありません</translation>
    </message>
    <message>
        <source>the wallpapers of this change were not made</source>
        <translation>この切り替えの壁紙を作れませんでした</translation>
    </message>
    <message>
        <source>the desktop did not take the wallpapers of this change</source>
        <translation>デスクトップがこの切り替えの壁紙を受け付けませんでした</translation>
    </message>
    <message>
        <source>the slideshow has ended; the last wallpaper stays up</source>
        <translation>スライドショーを終了しました。最後の壁紙はそのまま表示されます</translation>
    </message>
    <message>
        <source>slideshow of %1: a new wallpaper every %2, the next at %3</source>
        <translation>%1 のスライドショー: %2 ごとに新しい壁紙、次は %3</translation>
    </message>
    <message>
        <source>slideshow of %1, every %2%3</source>
        <translation>%1 のスライドショー、%2 ごと%3</translation>
    </message>
    <message>
        <source>, shuffled</source>
        <translation>、シャッフル</translation>
    </message>
    <message>
        <source>shown: %1</source>
        <translation>表示中: %1</translation>
    </message>
    <message>
        <source>dark style: %1</source>
        <translation>ダークスタイル: %1</translation>
    </message>
    <message>
        <source>next change: %1 (in %2 s)</source>
        <translation>次の切り替え: %1（あと %2 秒）</translation>
    </message>
    <message>
        <source>run by the systemd user timer %1</source>
        <translation>systemd のユーザータイマー %1 が動かしています</translation>
    </message>
    <message>
        <source>run by ordelux-cli --slideshow --foreground</source>
        <translation>ordelux-cli --slideshow --foreground が動かしています</translation>
    </message>
    <message>
        <source>nothing runs it now: ordelux-cli --slideshow %1 --foreground takes it up where it stands</source>
        <translation>今は何も動かしていません: ordelux-cli --slideshow %1 --foreground で今の位置から再開します</translation>
    </message>
    <message>
        <source>slideshow stopped; the wallpaper shown stays up</source>
        <translation>スライドショーを終了しました。表示中の壁紙はそのままです</translation>
    </message>
    <message>
        <source>cannot set the dark style&apos;s wallpaper: %1 (written to %2)</source>
        <translation>ダークスタイルの壁紙を設定できません: %1（%2 に書き出しました）</translation>
    </message>
    <message>
        <source>set the dark style&apos;s wallpaper: %1</source>
        <translation>ダークスタイルの壁紙を設定しました: %1</translation>
    </message>
    <message>
        <source>%1 is missing or damaged; passed over</source>
        <translation>%1 はなくなったか壊れています。飛ばします</translation>
    </message>
</context>
</TS>
