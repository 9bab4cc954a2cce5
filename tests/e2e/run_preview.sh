#!/usr/bin/env bash
# Runs `tessaro-convert --preview INPUT` and compares its output byte for byte with EXPECTED.
# Usage: run_preview.sh BINARY INPUT EXPECTED
set -u
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
LC_ALL=C.UTF-8 "$1" --preview "$2" >"$out" || { echo "exit status $?"; exit 1; }
cmp -s "$3" "$out" || { echo "preview differs:"; diff "$3" "$out"; exit 1; }
