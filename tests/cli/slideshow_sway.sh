#!/usr/bin/env bash
# ordelux-cli --slideshow on a real headless sway with two outputs: the foreground form changing
# both every 2 s, each output read back with grim equal to the wallpaper made for it; a shuffled
# order showing every picture once before any twice; order and place across a restart; --next,
# --previous, status and stop; the systemd user timer form's units verified and their ExecStart
# run tick by tick; the refusals, each with nothing written.
set -euo pipefail
# program (ordelux-cli), work, artifacts, fail, wait_for, same_picture, stop_swaybgs
source "$(dirname "$0")/../e2e/e2e_support.sh"
cli=$program
command -v swaybg >/dev/null || { echo "skipped: swaybg is not installed"; exit 77; }
fail() {
  echo "SLIDESHOW TEST FAILED: $*"
  echo "---- program output ----"; cat "$work/program.log" 2>/dev/null || true
  echo "---- foreground ----"; cat "$work/foreground.log" 2>/dev/null || true
  echo "---- sway ----"; tail -n 20 "$work/sway.log" 2>/dev/null || true
  exit 1
}

export XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config"
state="$XDG_STATE_HOME/ordelux/slideshow.json"
units="$XDG_CONFIG_HOME/systemd/user"
source "$(dirname "$0")/../e2e/sway_support.sh"
cat >"$work/sway.conf" <<CONF
output HEADLESS-1 resolution 800x600 position 0 0
output HEADLESS-2 resolution 640x480 position 800 0
CONF
start_headless_sway "$work/sway.conf"
swaymsg create_output >/dev/null
outputs_ready() {
  [ "$(swaymsg -t get_outputs -r | grep -c '"active": true')" = 2 ] &&
    grim -o HEADLESS-2 - | identify -format %wx%h - | grep -qx 640x480
}
wait_for "two outputs" 20 outputs_ready

foreground=
stop_all() {
  [ -z "$foreground" ] || kill "$foreground" 2>/dev/null || true
  stop_swaybgs
}
trap 'stop_all; cleanup' EXIT

pics="$work/pictures with a 'quote' and \$dollar"
mkdir -p "$pics"
convert -size 300x200 gradient:orange-navy -fill white -draw 'rectangle 10,10 60,40' -alpha off PNG24:"$pics/a.png"
convert -size 200x300 gradient:lime-purple -fill black -draw 'circle 100,150 100,190' -alpha off PNG24:"$pics/b.png"
convert -size 320x240 gradient:red-yellow -fill blue -draw 'rectangle 100,50 200,150' -alpha off "$pics/c.jpg"
head -c 300 "$pics/a.png" >"$pics/damaged.png"

field() {  # PYTHON-EXPRESSION over the state s
  python3 -c "import json,sys; s=json.load(open(sys.argv[1])); print($1)" "$state"
}
shown() { field "'\n'.join(s['shown']['pictures'])"; }
# The output, read back, is the wallpaper the same options make for its size.
shows_made() {  # OUTPUT WxH PICTURE
  local expected="$work/expected-$1-$2-$(printf %s "$3" | md5sum | cut -c1-12).bmp"  # made once a picture
  [ -f "$expected" ] || "$cli" "$3" --fill --size "$2" -o "$expected" -q || return 1
  grim -o "$1" "$work/shot-$1.png" && same_picture "$work/shot-$1.png" "$expected"
}
both_show() {  # PICTURE
  shows_made HEADLESS-1 800x600 "$1" && shows_made HEADLESS-2 640x480 "$1"
}

# The foreground form, shuffled, every 2 s.
"$cli" --slideshow "$pics" --every 2s --shuffle --fill --foreground >"$work/foreground.log" 2>&1 &
foreground=$!
wait_for "the first picture" 20 test -s "$state"
[ "$(stat -c %a "$XDG_STATE_HOME/ordelux")" = 700 ] || fail "the state folder is not the user's alone"
seen=()
last=
looked=0
# Each change's number and picture from one reading of the state: on a loaded machine the next
# change may come before the outputs are read back, and then that look is passed.
moved_on() { [ "$(field "s['shown']['id']")" != "$1" ]; }
shows_or_moved_on() {  # PICTURE ID
  if both_show "$1"; then looked=$((looked + 1)); return 0; fi
  moved_on "$2"
}
for change in 1 2 3 4 5 6; do
  wait_for "change $change" 20 bash -c "[ \"\$(python3 -c \"import json; print(json.load(open('$state'))['shown']['id'])\")\" != '${last:-none}' ]"
  mapfile -t now < <(field "str(s['shown']['id']) + '\\n' + s['shown']['pictures'][0]")
  last=${now[0]} picture=${now[1]}
  wait_for "both outputs to show $picture" 10 shows_or_moved_on "$picture" "$last"
  seen+=("$(basename "$picture")")
done
[ "$looked" -ge 3 ] || fail "only $looked of 6 changes were read back before the next"
cp "$work/shot-HEADLESS-1.png" "$artifacts/slideshow-HEADLESS-1.png"
cp "$work/shot-HEADLESS-2.png" "$artifacts/slideshow-HEADLESS-2.png"
first_round=$(printf '%s\n' "${seen[@]:0:3}" | sort | tr '\n' ' ')
second_round=$(printf '%s\n' "${seen[@]:3:3}" | sort | tr '\n' ' ')
[ "$first_round" = "a.png b.png c.jpg " ] || fail "the first round showed ${seen[*]:0:3}"
[ "$second_round" = "a.png b.png c.jpg " ] || fail "the second round showed ${seen[*]:3:3}"
# The damaged picture is told of once, not at every round.
[ "$(grep -c "damaged.png is missing or damaged; passed over" "$work/foreground.log")" = 1 ] ||
  fail "the damaged picture's warnings: $(grep -c "damaged.png is missing" "$work/foreground.log")"
echo "ok: every 2 s both outputs show the wallpaper made for them; shuffled rounds ${seen[*]}"

# Made a turn ahead, old turns removed: the files of the shown and the coming turn only.
turns=$(ls "$XDG_DATA_HOME/ordelux" | grep -c '^slideshow-' || true)
[ "$turns" -le 4 ] || fail "old turns' files are kept: $(ls "$XDG_DATA_HOME/ordelux")"
coming=$(field "s['coming'][-1]['id']")
ls "$XDG_DATA_HOME/ordelux" | grep -qE "^slideshow-$coming-HEADLESS-1\.(png|bmp)$" || fail "the next turn is not made ahead"
echo "ok: the next turn is made ahead; $turns turn files in the data folder"

# A second slideshow over the first: refused, the state as it was.
cp "$state" "$work/state-before"
set +e
"$cli" --slideshow "$pics" --foreground 2>"$work/second.txt"; status=$?
set -e
[ $status = 1 ] && grep -q "is running already" "$work/second.txt" || fail "a second slideshow: exit $status, $(cat "$work/second.txt")"
echo "ok: $(cat "$work/second.txt")"

# A restart: the order and the place hold; after it, the change that was coming comes.
kill "$foreground"; wait "$foreground" 2>/dev/null || true
expected_next=$(field "'\n'.join(s['coming'][-1]['pictures'])")
order_before=$(field "s['pictures']['order']")
shown_before=$(shown)
"$cli" --slideshow "$pics" --every 2s --shuffle --fill --foreground >"$work/foreground.log" 2>&1 &
foreground=$!
before_id=$(field "s['shown']['id']")
wait_for "the change after the restart" 20 bash -c "[ \"\$(python3 -c \"import json; print(json.load(open('$state'))['shown']['id'])\")\" != '$before_id' ]"
[ "$(shown)" = "$expected_next" ] || fail "after the restart $(shown) came, not $expected_next"
echo "ok: after a restart the order holds: $(basename "$shown_before") then $(basename "$expected_next")"

# --next at once, --previous back, status.
kill "$foreground"; wait "$foreground" 2>/dev/null || true
foreground=
now=$(shown)
upcoming=$(field "'\n'.join(s['coming'][-1]['pictures'])")
"$cli" --next >"$work/program.log" 2>&1 || fail "--next"
[ "$(shown)" = "$upcoming" ] || fail "--next showed $(shown), not $upcoming"
wait_for "--next on the outputs" 10 both_show "$upcoming"
"$cli" --previous >"$work/program.log" 2>&1 || fail "--previous"
[ "$(shown)" = "$now" ] || fail "--previous showed $(shown), not $now"
wait_for "--previous on the outputs" 10 both_show "$now"
"$cli" --slideshow status >"$work/status.txt" || fail "status"
grep -qF "slideshow of $pics, every 2s, shuffled" "$work/status.txt" && grep -qF "shown: $now" "$work/status.txt" &&
  grep -q "^next change: .* (in [0-9]* s)$" "$work/status.txt" || fail "status: $(cat "$work/status.txt")"
echo "ok: --next, --previous; status says:"; sed 's/^/    /' "$work/status.txt"

# stop: the foreground run ends, the wallpaper stays, the state and the coming turn go.
"$cli" --slideshow "$pics" --every 2s --shuffle --fill --foreground >"$work/foreground.log" 2>&1 &
foreground=$!
running_foreground() { "$cli" --slideshow status | grep -q "^run by ordelux-cli --slideshow --foreground$"; }
wait_for "the foreground run to take the show up" 10 running_foreground
"$cli" --slideshow stop >"$work/program.log" 2>&1 || fail "stop"
wait_for "the foreground run to end" 10 bash -c "! kill -0 $foreground"
wait "$foreground" || fail "the foreground run ended with a failure"
foreground=
[ ! -e "$state" ] || fail "the state stays after stop"
wait_for "the last wallpaper to stay up" 10 both_show "$now"
[ "$(ls "$XDG_DATA_HOME/ordelux" | grep -c '^slideshow-')" = 2 ] || fail "after stop: $(ls "$XDG_DATA_HOME/ordelux")"
set +e; "$cli" --slideshow status 2>"$work/none.txt"; status=$?; set -e
[ $status = 1 ] && grep -q "no slideshow is running" "$work/none.txt" || fail "status after stop: $status"
echo "ok: stop ends the foreground run and leaves the wallpaper up"

# Refusals, each with nothing written.
refused() {  # EXIT WORDS ARGS...: the exit, the words, and no state afterwards
  local want=$1 words=$2 status; shift 2
  set +e; "$cli" "$@" >"$work/refusal.txt" 2>&1; status=$?; set -e
  [ "$status" = "$want" ] && grep -qF -- "$words" "$work/refusal.txt" || fail "$*: exit $status, $(cat "$work/refusal.txt")"
  [ ! -e "$state" ] || fail "$*: a state was written"
  echo "ok: $(grep -F -- "$words" "$work/refusal.txt" | head -n 1)"
}
mkdir -p "$work/empty" "$work/broken"
head -c 100 "$pics/a.png" >"$work/broken/1.png"; echo no >"$work/broken/2.jpg"
refused 1 "holds no pictures" --slideshow "$work/empty" --foreground
refused 1 "each is missing or damaged" --slideshow "$work/broken" --foreground
refused 1 "is no folder" --slideshow "$pics/a.png" --foreground
refused 2 "--every takes a time" --slideshow "$pics" --every 5x --foreground
refused 1 "no slideshow is running" --next
mkdir -p "$work/foreign/ordelux" && chown nobody "$work/foreign/ordelux" && chmod 700 "$work/foreign/ordelux"
XDG_STATE_HOME="$work/foreign" refused 1 "belongs to another user" --slideshow "$pics" --foreground
[ -z "$(ls -A "$work/foreign/ordelux")" ] || fail "something was written in the foreign folder"

# No user manager here: the timer form says so, names the foreground form, writes nothing.
refused 1 "ordelux-cli --slideshow FOLDER --foreground" --slideshow "$pics" --fill
[ ! -e "$units/ordelux-slideshow.timer" ] || fail "a unit stays without a user manager"

# The timer form with a stand-in systemctl that records what it is asked: the units written,
# verified by systemd, and their ExecStart run as written, tick by tick, a picture per output.
mkdir -p "$work/bin"
cat >"$work/bin/systemctl" <<'STANDIN'
#!/bin/sh
echo "$*" >>"$SYSTEMCTL_RECORD"
STANDIN
chmod +x "$work/bin/systemctl"
export SYSTEMCTL_RECORD="$work/systemctl.txt"
PATH="$work/bin:$PATH" "$cli" --slideshow "$pics" --every 15m --size screens --fill >"$work/program.log" 2>&1 ||
  fail "the timer form"
grep -qx -- "--user enable --now ordelux-slideshow.timer" "$SYSTEMCTL_RECORD" || fail "systemctl: $(cat "$SYSTEMCTL_RECORD")"
grep -qx "OnUnitActiveSec=900s" "$units/ordelux-slideshow.timer" || fail "the timer: $(cat "$units/ordelux-slideshow.timer")"
if command -v systemd-analyze >/dev/null; then
  (cd "$units" && systemd-analyze --user verify ordelux-slideshow.service ordelux-slideshow.timer) \
    >"$work/verify.txt" 2>&1 || fail "systemd-analyze: $(cat "$work/verify.txt")"
  echo "ok: systemd-analyze --user verify accepts the units"
else
  echo "note: systemd-analyze is not installed; the units are not verified"
fi
exec_start=$(sed -n 's/^ExecStart=//p' "$units/ordelux-slideshow.service")
mapfile -t command < <(python3 -c 'import shlex,sys; print("\n".join(shlex.split(sys.argv[1])))' "$exec_start")
[ "${command[*]:1}" = "--slideshow tick" ] || fail "ExecStart: $exec_start"
for tick in 1 2 3; do
  before=$(field "s['shown']['id']")
  "${command[@]}" >"$work/program.log" 2>&1 || fail "tick $tick"
  [ "$(field "s['shown']['id']")" != "$before" ] || fail "tick $tick changed nothing"
  mapfile -t pair < <(shown)
  [ "${#pair[@]}" = 2 ] && [ "${pair[0]}" != "${pair[1]}" ] || fail "tick $tick: ${pair[*]}"
  wait_for "tick $tick on HEADLESS-1" 10 shows_made HEADLESS-1 800x600 "${pair[0]}"
  wait_for "tick $tick on HEADLESS-2" 10 shows_made HEADLESS-2 640x480 "${pair[1]}"
done
echo "ok: three ticks of ExecStart, each output its own next picture made for it"
# --next by hand: the manager is asked to run the service now, so that its interval begins
# anew; that tick, so soon after the change, changes nothing.
PATH="$work/bin:$PATH" "$cli" --next >"$work/program.log" 2>&1 || fail "--next in the timer form"
[ "$(tail -n 1 "$SYSTEMCTL_RECORD")" = "--user start --no-block ordelux-slideshow.service" ] ||
  fail "--next did not begin the countdown anew: $(cat "$SYSTEMCTL_RECORD")"
asked=$(field "s['shown']['id']")
"${command[@]}" >"$work/program.log" 2>&1 || fail "the tick after --next"
[ "$(field "s['shown']['id']")" = "$asked" ] || fail "the tick right after --next changed the wallpaper"
echo "ok: --next in the timer form begins the timer's interval anew; its tick changes nothing"
PATH="$work/bin:$PATH" "$cli" --slideshow stop >"$work/program.log" 2>&1 || fail "stop of the timer form"
grep -qx -- "--user disable --now ordelux-slideshow.timer" "$SYSTEMCTL_RECORD" || fail "no disable: $(cat "$SYSTEMCTL_RECORD")"
[ ! -e "$units/ordelux-slideshow.timer" ] && [ ! -e "$units/ordelux-slideshow.service" ] || fail "the units stay after stop"
echo "ok: stop disables and removes the units"

# The dark style: sway has none, said as a warning; the wallpaper is set.
"$cli" "$pics/a.png" --fill --apply --dark "$pics/b.png" 2>"$work/dark.txt" >/dev/null || fail "--dark on sway"
grep -q "warning: sway has no wallpaper of its own for the dark style" "$work/dark.txt" || fail "--dark: $(cat "$work/dark.txt")"
echo "ok: $(cat "$work/dark.txt")"
