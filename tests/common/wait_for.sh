# wait_for WHAT SECONDS COMMAND...: polls until the command succeeds, or calls fail (which the
# sourcing script defines) once the deadline has passed.
wait_for() {
  local what=$1 seconds=$2; shift 2
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || fail "timed out waiting for $what"
    sleep 0.1
  done
}
