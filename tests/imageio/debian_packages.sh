# Debian packages unpacked once into a cache, as a corpus of pictures nobody here made. Sourced.
# fetch_packages CACHE WORK PACKAGE...: sets `have` to those of the packages now in CACHE,
# fetching with apt-get download (into WORK) what is not there yet; a package that cannot be
# had is said and left out, and nothing half-unpacked stays behind.
fetch_packages() {
  local cache=$1 work=$2 package
  shift 2
  have=()
  for package in "$@"; do
    if [ ! -d "$cache/$package" ]; then
      (cd "$work" && apt-get download -q "$package" >/dev/null 2>&1 &&
        dpkg-deb -x "$package"_*.deb "$cache/$package.part" && mv "$cache/$package.part" "$cache/$package") ||
        { echo "SKIP $package: apt-get download could not fetch it"; rm -rf "$cache/$package.part"; continue; }
    fi
    have+=("$package")
  done
}
