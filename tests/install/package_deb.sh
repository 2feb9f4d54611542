#!/usr/bin/env bash
# Builds the Debian package with cpack and checks it: the same files as an installation under
# /usr, stripped programs, and dependencies that cover every library the programs link.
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

# Each library the programs link, by the package that holds it, is a dependency with a version.
depends=$(field Depends)
echo "Depends: $depends"
for program in ordelux ordelux-cli; do
  for library in $(objdump -p "$work/root/usr/bin/$program" | awk '$1 == "NEEDED" { print $2 }'); do
    path=$(ldconfig -p | awk -v lib="$library" '$1 == lib && $NF ~ /^\// && !n++ { print $NF }')
    [ -n "$path" ] || fail "$library (needed by $program) is not on this system"
    # Debian 12 keeps /lib as a link to /usr/lib; dpkg knows each file by one of the two.
    owner=$({ dpkg -S "$(realpath "$path")" || dpkg -S "$path"; } 2>/dev/null | awk -F: 'NR == 1 { print $1 }')
    [ -n "$owner" ] || fail "no package holds $path"
    [[ ", $depends" == *", $owner ("[\>=]* ]] || fail "$library is in $owner, which Depends does not name with a version"
  done
done
[[ ", $depends," == *", qt6-image-formats-plugins,"* ]] || fail "the image plugins (WebP) are not a dependency"
echo "ok: dpkg-deb -f: every linked library's package is a versioned dependency"

cp "$deb" "$out/"
echo "ok: the package is in $out"
