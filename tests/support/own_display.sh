#!/usr/bin/env bash
# own_display.sh PROGRAM [ARGS...]: runs a window test program on an X server
# of its own (Xvfb on a free display number), so that the keys and clicks it
# sends, the focus it takes and the windows it waits for meet no other
# test's. Listing the tests needs no display and starts none.
set -u
for arg in "$@"; do
  [ "$arg" = --gtest_list_tests ] && exec "$@"
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/own-display.XXXXXX") || exit 1
mkfifo "$dir/number"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/number" \
  </dev/null >/dev/null 2>"$dir/xvfb.log" &
xvfb=$!
finish() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap finish EXIT

# Xvfb writes the number once it listens; the pipe closes without one when
# it could not start.
number=
read -r -t 60 number <"$dir/number"
if [ -z "$number" ]; then
  echo "own_display.sh: Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
# A signal to this script goes on to the test program.
DISPLAY=:$number "$@" &
program=$!
trap 'kill -TERM "$program" 2>/dev/null' TERM
trap 'kill -INT "$program" 2>/dev/null' INT
status=0
wait "$program" || status=$?
# A wait cut short by a signal returns before the program has ended.
while kill -0 "$program" 2>/dev/null; do
  wait "$program"
  status=$?
done
exit "$status"
