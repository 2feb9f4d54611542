#!/usr/bin/env bash
# The Japanese catalogue against the code: lupdate finds every text ordelux-cli shows through
# CliWords::tr in src/cli, and none may be new to the catalogue, left unfinished or gone from
# the code; lrelease then compiles it with every message finished.
# Usage: catalogue.sh LUPDATE LRELEASE SOURCE_DIR
set -euo pipefail
lupdate=$1
lrelease=$2
source=$3
catalogue=$source/src/cli/translations/ordelux-cli_ja.ts
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$catalogue" "$work/ja.ts"
"$lupdate" -locations none -no-obsolete "$source/src/cli" -ts "$work/ja.ts" >"$work/lupdate.log" 2>&1 ||
  fail "lupdate: $(cat "$work/lupdate.log")"
cat "$work/lupdate.log"
grep -Eq 'Found [0-9]+ source text\(s\) \(0 new and [0-9]+ already existing\)' "$work/lupdate.log" ||
  fail "texts of the code that the catalogue lacks:
$(diff <(grep -o '<source>.*' "$catalogue") <(grep -o '<source>.*' "$work/ja.ts") | grep '^>')"
! grep -q 'obsolete entries' "$work/lupdate.log" || fail "the catalogue holds texts the code no longer has"
! grep -q 'type="unfinished"' "$work/ja.ts" || fail "unfinished messages in the catalogue"

"$lrelease" "$catalogue" -qm "$work/ja.qm" >"$work/lrelease.log" 2>&1 ||
  fail "lrelease: $(cat "$work/lrelease.log")"
cat "$work/lrelease.log"
grep -Eq '\([0-9]+ finished and 0 unfinished\)' "$work/lrelease.log" || fail "lrelease left messages unfinished"
! grep -q 'untranslated' "$work/lrelease.log" || fail "lrelease ignored untranslated texts"
echo "ok: every text of src/cli is in the catalogue, translated"
