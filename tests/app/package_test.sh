#!/usr/bin/env bash
# Builds the Debian package of a finished build, unpacks it into a scratch root and checks what a
# user gets: the files in their places, a valid desktop entry, the dependencies, and the converter
# running from there.
# Usage: package_test.sh BUILD_DIR VERSION FIXTURES_DIR
set -eu
build="$1"; version="$2"; fixtures="$3"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log"; fail "cpack"; }
deb="$(ls "$tmp"/pkg/*.deb)"
[ -f "$deb" ] || fail "no .deb built"

depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for lib in libqt6widgets6 libpugixml1v5 libdeflate0 libmimalloc libnettle; do
  case "$depends" in *"$lib"*) ;; *) fail "Depends lacks $lib" ;; esac
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"

root="$tmp/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/tessaro-convert usr/bin/tessaro-offline usr/share/applications/tessaro-offline.desktop \
         usr/share/icons/hicolor/scalable/apps/tessaro-offline.svg usr/share/man/man1/tessaro-convert.1 \
         usr/share/doc/tessaro-offline/README.md; do
  [ -e "$root/$f" ] || fail "missing /$f"
done
desktop-file-validate "$root/usr/share/applications/tessaro-offline.desktop" || fail "desktop entry"

[ "$("$root/usr/bin/tessaro-convert" --version)" = "tessaro-convert $version" ] || fail "--version"
QT_QPA_PLATFORM=offscreen "$root/usr/bin/tessaro-offline" --version | grep -qx "Tessaro Offline $version" ||
  fail "window --version"

printf 'Name;Phone\nAnn;+1 555 0100\n' >"$tmp/in.csv"
"$root/usr/bin/tessaro-convert" "$tmp/in.csv" "$tmp/out.vcf"
grep -q '^FN:Ann' "$tmp/out.vcf" || fail "CSV conversion"
"$root/usr/bin/tessaro-convert" "$fixtures/xlsx/libreoffice.xlsx" "$tmp/book.vcf"
grep -q '^BEGIN:VCARD' "$tmp/book.vcf" || fail "XLSX conversion"
echo "package ok: $(basename "$deb")"
