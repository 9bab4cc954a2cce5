#!/usr/bin/env bash
# Runs one end-to-end case of tessaro-convert and compares everything it produced byte for byte.
#
# A case folder holds:
#   args           one argument per line; @CASE@ stands for the case folder, @TMP@ for a fresh
#                  empty folder where outputs go
#   pre/           optional: files copied into @TMP@ before the run (e.g. an existing output file)
#   expect_rc      optional: the exit status (default 0)
#   expect_stdout  optional: the exact standard output (default: empty)
#   expect_stderr  optional: the exact standard error, @CASE@ standing for the case folder
#                  (default: empty when the status is 0, not compared otherwise)
#   out/           the exact set of files @TMP@ must hold afterwards (none when out/ is absent),
#                  each compared byte for byte
# Usage: run_case.sh BINARY CASE_FOLDER
set -u
bin="$1"
case_dir="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/work" "$tmp/empty"
[ -d "$case_dir/pre" ] && cp -p "$case_dir/pre/." "$tmp/work/" -R

args=()
while IFS= read -r line || [ -n "$line" ]; do
  line="${line//@CASE@/$case_dir}"
  line="${line//@TMP@/$tmp/work}"
  args+=("$line")
done <"$case_dir/args"

LC_ALL=C.UTF-8 "$bin" "${args[@]}" >"$tmp/stdout" 2>"$tmp/stderr"
rc=$?

fail=0
want_rc=0
[ -f "$case_dir/expect_rc" ] && want_rc="$(tr -d '[:space:]' <"$case_dir/expect_rc")"
if [ "$rc" != "$want_rc" ]; then
  echo "exit status $rc, expected $want_rc"; fail=1
fi
if [ -f "$case_dir/expect_stdout" ]; then
  cmp -s "$case_dir/expect_stdout" "$tmp/stdout" || { echo "stdout differs:"; diff "$case_dir/expect_stdout" "$tmp/stdout"; fail=1; }
elif [ -s "$tmp/stdout" ]; then
  echo "unexpected stdout:"; cat "$tmp/stdout"; fail=1
fi
if [ -f "$case_dir/expect_stderr" ]; then
  sed "s|@CASE@|$case_dir|g" "$case_dir/expect_stderr" >"$tmp/expect_stderr"
  cmp -s "$tmp/expect_stderr" "$tmp/stderr" || { echo "stderr differs:"; diff "$tmp/expect_stderr" "$tmp/stderr"; fail=1; }
elif [ "$want_rc" = 0 ] && [ -s "$tmp/stderr" ]; then
  echo "unexpected stderr:"; cat "$tmp/stderr"; fail=1
fi

expected="$case_dir/out"
[ -d "$expected" ] || expected="$tmp/empty"
if ! diff -r "$expected" "$tmp/work" >"$tmp/diff"; then
  echo "output files differ from $expected:"; head -n 60 "$tmp/diff"; fail=1
fi
exit $fail
