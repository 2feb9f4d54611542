# What the installation tests share: one locale, a work folder, failing loudly, waiting with a
# deadline, and the list of files an installation must hold. Sourced, with APP_ID set.

# The tools' answers are read as text, and the desktop entry holds Japanese.
export LC_ALL=C.UTF-8

# A work folder of the script's own, removed when it exits (a script with more to undo sets
# its own EXIT trap after this, and removes the folder there).
make_work() {  # name
  work=$(mktemp -d "/tmp/ordelux-$1.XXXXXX")
  trap 'rm -rf "$work"' EXIT
}

fail() {
  echo "FAILED: $*"
  exit 1
}

# Waits until a command succeeds, polling, within a deadline in seconds.
. "$(dirname "${BASH_SOURCE[0]}")/../common/wait_for.sh"

icon_sizes=(16 22 24 32 48 64 128 256 512)

# Every file below the prefix, sorted; nothing else may be installed.
expected_files() {
  {
    echo bin/ordelux
    echo bin/ordelux-cli
    echo "share/applications/$APP_ID.desktop"
    echo "share/metainfo/$APP_ID.metainfo.xml"
    echo "share/icons/hicolor/scalable/apps/$APP_ID.svg"
    local size
    for size in "${icon_sizes[@]}"; do
      echo "share/icons/hicolor/${size}x$size/apps/$APP_ID.png"
    done
    echo share/man/man1/ordelux.1.gz
    echo share/man/man1/ordelux-cli.1.gz
    echo share/bash-completion/completions/ordelux-cli
    echo share/doc/ordelux/copyright
    echo share/doc/ordelux/changelog.gz
  } | LC_ALL=C sort
}

# The value of a key of the desktop entry's main group.
desktop_value() {  # file key
  sed -n '/^\[Desktop Entry\]/,/^\[/p' "$1" | sed -n "s/^$2=//p" | awk 'NR == 1'
}
