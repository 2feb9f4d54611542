#!/usr/bin/env bash
# Installs the build into a DESTDIR and into a user's prefix, and checks what arrived: the file
# tree, the desktop entry and metainfo as their validators judge them, the manual pages as man
# renders them, the icon's sizes, the formats named for "open with", the completion, and the
# licence and history the package carries. install_tree.sh BUILD APP_ID VERSION SOURCE RELEASE_DATE
set -euo pipefail
build=$1 APP_ID=$2 version=$3 source=$4 release_date=$5
. "$(dirname "$0")/common.sh"
make_work install

listed() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort); }

# A system prefix staged in a DESTDIR, as a package build does.
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >"$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install into DESTDIR"; }
[ -d "$work/stage/usr" ] || fail "DESTDIR not honoured: nothing under $work/stage/usr"
diff <(expected_files) <(listed "$work/stage/usr") || fail "the DESTDIR tree differs (< expected, > installed)"
root=$work/stage/usr
echo "ok: DESTDIR=… --prefix /usr installs exactly the expected files"

# A user's own prefix, without DESTDIR.
prefix="$work/home/.local"
cmake --install "$build" --prefix "$prefix" >"$work/install-user.log" ||
  { cat "$work/install-user.log"; fail "cmake --install --prefix $prefix"; }
diff <(expected_files) <(listed "$prefix") || fail "the tree under --prefix differs"
echo "ok: --prefix ~/.local installs the same files"

for program in ordelux ordelux-cli; do
  [ -x "$root/bin/$program" ] || fail "$program is not executable"
done
[ "$("$root/bin/ordelux-cli" --version)" = "ordelux-cli $version" ] ||
  fail "the installed ordelux-cli does not say version $version"
[ "$("$root/bin/ordelux" --version)" = "ordelux $version" ] ||
  fail "the installed ordelux does not say version $version"
echo "ok: the installed programs run and say their version"

# The desktop entry.
desktop="$root/share/applications/$APP_ID.desktop"
desktop-file-validate "$desktop" >"$work/dfv.log" 2>&1 || { cat "$work/dfv.log"; fail "desktop-file-validate"; }
[ ! -s "$work/dfv.log" ] || { cat "$work/dfv.log"; fail "desktop-file-validate has remarks"; }
[ "$(desktop_value "$desktop" Exec)" = "ordelux %f" ] || fail "Exec is not 'ordelux %f'"
[ "$(desktop_value "$desktop" Icon)" = "$APP_ID" ] || fail "Icon is not $APP_ID"
[[ ";$(desktop_value "$desktop" Categories)" == *";Graphics;"* ]] || fail "not in the category Graphics"
for key in Name 'Name\[ja\]' Comment 'Comment\[ja\]'; do
  [ -n "$(desktop_value "$desktop" "$key")" ] || fail "the desktop entry has no $key"
done
desktop_value "$desktop" 'Comment\[ja\]' | LC_ALL=C grep -q '[^ -~]' || fail "Comment[ja] is not in Japanese"
# Docks and task bars match the window to the entry by its X11 class, which is the entry's id.
[ "$(desktop_value "$desktop" StartupWMClass)" = "$APP_ID" ] || fail "StartupWMClass is not $APP_ID"
echo "ok: the desktop entry validates: Exec, Icon, Graphics, Name and Comment in English and Japanese"

# Every format the installed program loads is offered to "open with".
mimetypes=";$(desktop_value "$desktop" MimeType)"
loaded=0
for format in gif bmp jpg png webp tif heic avif jxl; do
  sample="$work/sample.$format"
  convert -size 40x30 gradient:red-blue "$work/source.png"
  case $format in
    heic) heif-enc -q 80 "$work/source.png" -o "$sample" >/dev/null ;;
    avif) avifenc "$work/source.png" "$sample" >/dev/null ;;
    jxl) cjxl "$work/source.png" "$sample" >/dev/null 2>&1 ;;
    *) convert "$work/source.png" "$sample" ;;
  esac
  type=$(file --brief --mime-type "$sample")
  if "$root/bin/ordelux-cli" --quiet "$sample" -o "$work/out.bmp" --overwrite >/dev/null 2>&1; then
    [[ $mimetypes == *";$type;"* ]] || fail "$format loads but $type is not in MimeType"
    loaded=$((loaded + 1))
  else
    echo "note: $format ($type) does not load today"
  fi
done
[ $loaded -ge 8 ] || fail "only $loaded formats load: the samples are not what they seem"
for type in image/gif image/bmp image/jpeg image/png image/webp image/tiff image/heic image/heif \
  image/avif image/jxl; do
  [[ $mimetypes == *";$type;"* ]] || fail "$type is not in MimeType"
done
echo "ok: MimeType names every format that loads"

# The icon in every size, its name the entry's Icon.
grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/$APP_ID.svg" || fail "the scalable icon is not SVG"
for size in "${icon_sizes[@]}"; do
  png="$root/share/icons/hicolor/${size}x$size/apps/$APP_ID.png"
  file --brief "$png" | grep -q "^PNG image data, $size x $size," || fail "$png is not a $size×$size PNG"
done
echo "ok: the icon is SVG and a PNG of each size"

# The AppStream metainfo names the desktop entry and this release.
metainfo="$root/share/metainfo/$APP_ID.metainfo.xml"
appstreamcli validate --no-net "$metainfo" >"$work/asv.log" 2>&1 || { cat "$work/asv.log"; fail "appstreamcli validate"; }
# The tree as a whole: the metainfo with the desktop entry it launches.
appstreamcli validate-tree --no-net "$work/stage" >"$work/asvt.log" 2>&1 ||
  { cat "$work/asvt.log"; fail "appstreamcli validate-tree"; }
grep -q "<id>$APP_ID</id>" "$metainfo" || fail "the metainfo's id is not $APP_ID"
grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $APP_ID.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
grep -q "<content_rating" "$metainfo" || fail "the metainfo has no content rating"
grep -q "<metadata_license>CC0-1.0</metadata_license>" "$metainfo" || fail "the metainfo's own licence is not CC0-1.0"
grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "the metainfo does not name the MIT licence"
grep -q '<url type="homepage">https://' "$metainfo" || fail "the metainfo has no home page"
grep -q '<screenshot type="default">' "$metainfo" && grep -q '<image>https://.*\.png</image>' "$metainfo" ||
  fail "the metainfo has no default screenshot"
echo "ok: appstreamcli validates the metainfo and the tree; id, launchable, release $version, licences, home page, screenshot"

# The licence and the history, where Debian keeps them. The copyright file is machine-readable
# and states LICENSE: its holders and its text.
doc="$root/share/doc/ordelux"
copyright="$doc/copyright"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$copyright" ||
  fail "the copyright file is not in the machine-readable format"
holders=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
[ -n "$holders" ] || fail "LICENSE has no copyright line"
grep -q "^Copyright: $holders\$" "$copyright" || fail "the copyright file does not name $holders"
grep -q '^License: Expat$' "$copyright" || fail "the copyright file does not state the MIT (Expat) licence"
# The licence paragraph, unfolded, is LICENSE's text after its copyright line.
diff <(sed -n '/^License: /,$p' "$copyright" | tail -n +2 | sed 's/^ //; s/^\.$//') \
  <(sed '1,/^Copyright (c)/d' "$source/LICENSE" | sed '1{/^$/d}') ||
  fail "the copyright file's licence text is not LICENSE's (< copyright file, > LICENSE)"
grep -q 'MIT License' "$source/LICENSE" || fail "LICENSE is not the MIT licence"
changelog="$doc/changelog.gz"
gzip -t "$changelog" || fail "changelog.gz is not gzip"
zcat "$changelog" >"$work/changelog"
parsed() { dpkg-parsechangelog -l "$work/changelog" -S "$1"; }
[ "$(parsed Source)" = ordelux ] || fail "the changelog is not ordelux's"
[ "$(parsed Version)" = "$version" ] || fail "the changelog's last version is $(parsed Version), not $version"
[ "$(date -u -d "$(parsed Date)" +%F)" = "$release_date" ] ||
  fail "the changelog's last entry is of $(parsed Date), not of the release date $release_date"
[ "$(parsed Maintainer)" = "$(sed -n 's/^Upstream-Contact: //p' "$copyright")" ] ||
  fail "the changelog is signed by $(parsed Maintainer), the copyright file names another contact"
echo "ok: the copyright file states LICENSE (MIT, $holders); the changelog ends with $version of $release_date"

# The manual pages render without a warning, and ordelux-cli's names every option it has.
for page in ordelux ordelux-cli; do
  MANWIDTH=100 man --warnings -l "$root/share/man/man1/$page.1.gz" >"$work/$page.txt" 2>"$work/$page.err" ||
    fail "man -l $page"
  [ ! -s "$work/$page.err" ] || { cat "$work/$page.err"; fail "man warns about $page(1)"; }
  grep -q "^NAME" "$work/$page.txt" && grep -q "^ *$page - " "$work/$page.txt" ||
    fail "$page(1) has no NAME line"
  grep -q "ORDELUX $version" "$work/$page.txt" || fail "$page(1) does not name version $version"
done
echo "ok: ordelux(1) and ordelux-cli(1) render without a warning"
# The options a program's --help lists.
options_of() {
  "$root/bin/$1" --help | grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u
}
for program in ordelux ordelux-cli; do
  options=$(options_of $program)
  [ -n "$options" ] || fail "no options read from $program --help"
  for option in $options; do
    grep -qE -- "(^|[ ,])$option( |,|$)" "$work/$program.txt" || fail "$program(1) does not document $option"
  done
  echo "ok: $program(1) documents each option of --help: $(echo $options)"
done
options=$(options_of ordelux-cli)

# The completion, as bash runs it, without the bash-completion package.
completion="$root/share/bash-completion/completions/ordelux-cli"
mkdir -p "$work/pictures/folder"
touch "$work/pictures/a.jpg" "$work/pictures/b.PNG" "$work/pictures/notes.txt" "$work/pictures/my photo.webp"
complete_words() {  # words... : the last word is the one being completed
  (cd "$work/pictures" && bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _ordelux_cli; printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | tr "\n" "|"' _ "$completion" "$@")
}
[ "$(complete_words ordelux-cli --pl)" = "--place|" ] || fail "--pl does not complete to --place"
[ "$(complete_words ordelux-cli --place "")" = "center|topleft|" ] || fail "--place does not offer its values"
[ "$(complete_words ordelux-cli --format = "")" = "bmp|jpeg|png|webp|" ] || fail "--format= does not offer its values"
[ "$(complete_words ordelux-cli "")" = "a.jpg|b.PNG|folder|my photo.webp|" ] ||
  fail "pictures and folders are not offered alone: $(complete_words ordelux-cli "")"
[ "$(complete_words ordelux-cli -o my)" = "my photo.webp|" ] || fail "-o does not offer a name with a space whole"
[ "$(complete_words ordelux-cli --slideshow "")" = "folder|status|stop|" ] ||
  fail "--slideshow does not offer status, stop and folders: $(complete_words ordelux-cli --slideshow "")"
for option in $options; do
  [[ "|$(complete_words ordelux-cli "$option")" == *"|$option|"* ]] || fail "the completion does not know $option"
done
echo "ok: the completion offers options, their values, pictures and folders"
