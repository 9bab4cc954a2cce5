# Sourced by the benchmarks' run scripts (from the repository root).
#   bench_packages PKG...   installs the Debian packages that are missing (apt-get, as root)
#   bench_convert           sets $convert: $TESSARO_CONVERT, or a Release build of tessaro-convert
# Settings every benchmark shares:
#   $rows    BENCH_ROWS, contacts of the main point (default 100000)
#   $runs    BENCH_RUNS, timed runs per program (default 5)
#   $shapes  BENCH_SHAPES, input shapes of bench/contacts.py (default "basic wide")
#   $scale   BENCH_SCALE=1 adds a point of $scale_rows contacts (BENCH_SCALE_ROWS, default 1000000)
#            for our program, generated on demand
root="$PWD"
rows="${BENCH_ROWS:-100000}"
runs="${BENCH_RUNS:-5}"
shapes="${BENCH_SHAPES:-basic wide}"
scale="${BENCH_SCALE:-0}"
scale_rows="${BENCH_SCALE_ROWS:-1000000}"
data="$root/bench/data"; out="$root/bench/out"
mkdir -p "$data" "$out"

bench_packages() {
  local missing="" p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

bench_convert() {
  convert="${TESSARO_CONVERT:-}"
  if [ -z "$convert" ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build --target tessaro-convert >/dev/null
    convert="$root/build/app/tessaro-convert"
  fi
}

# npm packages of the peers, installed together into bench/node_modules (installing one at a time
# with --no-save would remove the others).
bench_npm() {
  local p dir missing=0
  for p in papaparse vcf @e965/xlsx ical.js; do
    dir="bench/node_modules/$p"
    [ -f "$dir/package.json" ] || missing=1
  done
  [ "$missing" = 0 ] && return 0
  echo "Installing papaparse, vcf, @e965/xlsx and ical.js into bench/node_modules"
  npm install --prefix bench --no-save --no-audit --no-fund papaparse vcf@2.1.2 @e965/xlsx ical.js >/dev/null
}
