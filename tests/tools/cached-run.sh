#!/usr/bin/env bash
# scripts/cached-run: a step runs once per set of inputs, a clone in another
# folder with the same inputs gets the same files without running it, and any
# change of what it reads or runs makes it run again.
# usage: cached-run.sh <scripts/cached-run> <work folder>
set -euo pipefail
tool=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
export ORVEX_OUTPUT_CACHE="$work/cache"
unset ORVEX_OUTPUT_CACHE_MB
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A checkout in $1 with its build folder inside: data/in.txt is what the step
# reads, and the step copies it into build/out/Data/copy.txt and counts its
# runs in $work/runs.
clone() {
  mkdir -p "$1/data" "$1/build"
  printf '%s' "$2" >"$1/data/in.txt"
}
step() {
  "$tool" --source "$1" --build "$1/build" --out "$1/build/out" --read "$1/data" -- \
    sh -c 'mkdir -p "$1/build/out/Data" && cp "$1/data/in.txt" "$1/build/out/Data/copy.txt" && echo run >>"$2/runs"' \
    step "$1" "$work" >/dev/null
}
runs() { if [ -f "$work/runs" ]; then wc -l <"$work/runs" | tr -d ' '; else echo 0; fi; }
expect() { # <what> <expected> <actual>
  [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}

# Each case: the folder of the checkout, what data/in.txt holds, the step's
# runs counted after it (from the start), and what it shows.
cases=(
  "a|first|1|a first step runs"
  "a|first|1|the same inputs again: from the cache"
  "b|first|1|another folder, the same contents: from the cache"
  "b|second|2|a changed input: runs again"
  "c|second|2|a third folder with the changed input: from the cache"
)
for spec in "${cases[@]}"; do
  IFS='|' read -r folder text expected what <<<"$spec"
  clone "$work/$folder" "$text"
  step "$work/$folder"
  expect "$what (runs)" "$expected" "$(runs)"
  expect "$what (the copy)" "$text" "$(cat "$work/$folder/build/out/Data/copy.txt")"
done

# Files left in the folder by an earlier build are gone after a step from the
# cache, as after a run.
touch "$work/c/build/out/stale.txt"
step "$work/c"
[ ! -e "$work/c/build/out/stale.txt" ] || fail "a stale file outlived a step from the cache"

# Files from the cache carry the time they are written back, not the time
# of the run that stored them: a build tool that skips a later step whose
# input did not get newer must see them as new (the sheets step empties the
# art folder that the sound step writes into).
touch -d '2001-01-01 00:00' "$work/marker"
find "$work/cache" -type f -exec touch -d '2000-01-01 00:00' {} +
step "$work/c"
[ "$work/c/build/out/Data/copy.txt" -nt "$work/marker" ] || fail "a file from the cache kept the stored run's time"

# An entry another build drops while this one copies it (past the size
# limit) leaves an entry without its folders: the step runs instead of failing.
clone "$work/f" "fifth"
step "$work/f"
before=$(runs)
for e in "$work/cache"/*/; do
  if [ "$(cat "$e/out/0/Data/copy.txt" 2>/dev/null)" = fifth ]; then rm -rf "$e/out/0"; fi
done
step "$work/f" || fail "a step whose cache entry went meanwhile failed"
expect "an entry gone meanwhile (runs)" "$((before + 1))" "$(runs)"
expect "an entry gone meanwhile (the copy)" "fifth" "$(cat "$work/f/build/out/Data/copy.txt")"

# A step that writes two folders gets both back, each where it was.
two() {
  "$tool" --source "$1" --build "$1/build" --out "$1/build/one" --out "$1/build/two" --read "$1/data" -- \
    sh -c 'cp "$1/data/in.txt" "$1/build/one/a" && cp "$1/data/in.txt" "$1/build/two/b" && echo run >>"$2/runs"' \
    step "$1" "$work" >/dev/null
}
before=$(runs)
two "$work/a"
two "$work/b"
clone "$work/b" "first"
two "$work/b"
expect "two folders, three steps on two inputs (runs)" "$((before + 2))" "$(runs)"
expect "two folders from the cache (the first)" "first" "$(cat "$work/b/build/one/a")"
expect "two folders from the cache (the second)" "first" "$(cat "$work/b/build/two/b")"

# A failed step stores nothing: the next one runs.
before=$(runs)
clone "$work/d" "third"
if "$tool" --source "$work/d" --build "$work/d/build" --out "$work/d/build/out" --read "$work/d/data" -- \
  sh -c 'echo run >>"$1/runs"; exit 3' step "$work" >/dev/null 2>&1; then
  fail "a failed step succeeded"
fi
if "$tool" --source "$work/d" --build "$work/d/build" --out "$work/d/build/out" --read "$work/d/data" -- \
  sh -c 'echo run >>"$1/runs"; exit 3' step "$work" >/dev/null 2>&1; then
  fail "a failed step succeeded from the cache"
fi
expect "a failed step twice (runs)" "$((before + 2))" "$(runs)"

# ORVEX_OUTPUT_CACHE=off runs the step every time.
before=$(runs)
ORVEX_OUTPUT_CACHE=off step "$work/a"
ORVEX_OUTPUT_CACHE=off step "$work/a"
expect "the cache off (runs)" "$((before + 2))" "$(runs)"

# Past the size limit the least recently used entries go, never the new one.
ORVEX_OUTPUT_CACHE_MB=0 step "$work/d" || true
clone "$work/e" "fourth"
ORVEX_OUTPUT_CACHE_MB=0 step "$work/e"
expect "entries kept under a limit of 0 MB" "1" "$(find "$work/cache" -mindepth 1 -maxdepth 1 -not -name '.*' | wc -l | tr -d ' ')"
before=$(runs)
step "$work/e"
expect "the entry kept serves the next step (runs)" "$before" "$(runs)"

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "cached-run: every case passed"
