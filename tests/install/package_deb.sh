#!/usr/bin/env bash
# Builds the Debian package with cpack and checks it: the same files as an installation under
# /usr, stripped programs, dependencies that cover every library the programs link and the
# plugins they load, each named once, and lintian without a remark.
set -euo pipefail
build=$1 APP_ID=$2 version=$3 out=$4
. "$(dirname "$0")/common.sh"
make_work deb
rm -rf "$out"
mkdir -p "$out"

(cd "$build" && cpack -G DEB -B "$work/cpack") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB"; }
arch=$(dpkg --print-architecture)
deb="$work/cpack/ordelux_${version}_$arch.deb"
[ -f "$deb" ] || { ls "$work/cpack"; fail "no package ordelux_${version}_$arch.deb"; }
echo "ok: cpack -G DEB makes $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ordelux ] || fail "Package is not ordelux"
[ "$(field Version)" = "$version" ] || fail "Version is not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is not $arch"
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || fail "no Maintainer or Description"
# Debian's rule for the long description: lines of at most 80 columns.
long_line=$(field Description | awk 'length($0) > 80' | head -n 1)
[ -z "$long_line" ] || fail "the description has a line over 80 columns: $long_line"

# The files: those of an installation under /usr, nothing more, nothing less.
dpkg-deb -c "$deb" >"$work/contents"
awk '$1 !~ /^d/ { print $NF }' "$work/contents" | sed 's|^\./usr/||' | LC_ALL=C sort >"$work/files"
diff <(expected_files) "$work/files" || fail "the package's files differ (< expected, > packaged)"
if awk '$1 !~ /^d/ && $2 != "root/root" { bad = 1 } END { exit !bad }' "$work/contents"; then
  fail "files not owned by root in the package"
fi
echo "ok: dpkg-deb -c lists exactly the installed files under /usr, owned by root"

dpkg-deb -x "$deb" "$work/root"
for program in ordelux ordelux-cli; do
  file --brief "$work/root/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
done

# Each library the programs link or open, by the package that holds it, is a dependency (with the least
# version dpkg-shlibdeps finds in the symbols the programs use, where that is more than any).
depends=$(field Depends)
echo "Depends: $depends"
twice=$(tr ',' '\n' <<<"$depends" | awk '{ print $1 }' | sort | uniq -d | tr '\n' ' ')
[ -z "$twice" ] || fail "Depends names $twice more than once"
# The codec libraries the decoders open on first use are needed as much as the linked ones;
# the build lists them.
[ -s "$build/codec_libraries.txt" ] || fail "$build/codec_libraries.txt lists no codec library"
for program in ordelux ordelux-cli; do
  for library in $(objdump -p "$work/root/usr/bin/$program" | awk '$1 == "NEEDED" { print $2 }') \
    $(cat "$build/codec_libraries.txt"); do
    path=$(ldconfig -p | awk -v lib="$library" '$1 == lib && $NF ~ /^\// && !n++ { print $NF }')
    [ -n "$path" ] || fail "$library (needed by $program) is not on this system"
    # Debian 12 keeps /lib as a link to /usr/lib; dpkg knows each file by one of the two.
    owner=$({ dpkg -S "$(realpath "$path")" || dpkg -S "$path"; } 2>/dev/null | awk -F: 'NR == 1 { print $1 }')
    [ -n "$owner" ] || fail "no package holds $path"
    [[ ", $depends," == *", $owner (>= "* || ", $depends," == *", $owner,"* ]] ||
      fail "$library is in $owner, which Depends does not name"
  done
done
# What Qt loads at run time: the image plugins (WebP writing) and the Wayland platform.
for plugin in qt6-image-formats-plugins qt6-wayland; do
  [[ ", $depends," == *", $plugin,"* ]] || fail "$plugin is not a dependency"
done
echo "ok: dpkg-deb -f: every linked or opened library's package and the loaded plugins are dependencies, each once"

# lintian, at every level of its judgement.
lintian --info --pedantic --display-experimental --fail-on error,warning,info,pedantic,experimental \
  "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian has remarks"; }
echo "ok: lintian --pedantic has no remark"

cp "$deb" "$out/"
echo "ok: the package is in $out"
