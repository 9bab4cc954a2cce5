# Sourced by ./run and ./test: installs the Debian packages that are missing (apt-get, as root).
build_packages="g++ cmake ninja-build pkg-config zlib1g-dev libdeflate-dev libpugixml-dev libmimalloc-dev nettle-dev qt6-base-dev qt6-translations-l10n fonts-dejavu-core libphonenumber-dev"
# desktop-file-utils checks the desktop entry; dpkg-dev gives the Debian package its dependencies.
test_packages="libgtest-dev python3 python3-openpyxl python3-vobject libebook-contacts1.2-dev desktop-file-utils dpkg-dev"

ensure_packages() {
  local wanted="" missing="" p
  for group in "$@"; do
    case "$group" in
      build) wanted="$wanted $build_packages" ;;
      test) wanted="$wanted $test_packages" ;;
    esac
  done
  for p in $wanted; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  echo "Installing:$missing"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq >/dev/null
  # shellcheck disable=SC2086
  $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
}
