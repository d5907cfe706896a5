#!/usr/bin/env bash
# The test environment holds the tests' locale, home and folders: started
# from a caller without LANG and with a home of its own, a test whose peer
# (ogginfo) prints tags in the locale's character set passes, and nothing
# lands in the caller's home or temporary folder.
# Arguments: the source tree and the build tree.
set -euo pipefail
top=$1
build=$2
work=$(mktemp -d)
trap '"$top/scripts/testenv" stop "$work/env" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/tmp"
fail() { echo "FAIL: $*" >&2; exit 1; }

caller=(env -i PATH="$PATH" HOME="$work/home" TMPDIR="$work/tmp" MELODARA_SOURCE_DIR="$top" MELODARA_BUILD_DIR="$build")
vars=$("${caller[@]}" "$top/scripts/testenv" start "$work/env")
# Runs a command as a test stage does: the caller's environment, then the test environment's.
in_testenv() { "${caller[@]}" bash -c 'eval "$1"; shift; "$@"' in_testenv "$vars" "$@"; }

charmap=$(in_testenv locale charmap)
[ "$charmap" = UTF-8 ] || fail "the locale's character set is $charmap"
for name in HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR TMPDIR MELODARA_MACHINE_DIR; do
  value=$(in_testenv printenv "$name" || true)
  case $value in
  "$work/env"/*) ;;
  *) fail "$name is '$value', not a folder of the test environment" ;;
  esac
done
in_testenv "$build/tests/medialib_convert_tests" \
  --gtest_filter='DvdAudioEncoderTest.EveryFormatFromACdTrackAndADvdTitleReadsBackWithItsTags' ||
  fail "the Ogg tags did not read back under the test environment's locale"
left=$(find "$work/home" "$work/tmp" -mindepth 1)
[ -z "$left" ] || fail "left in the caller's home or temporary folder: $left"
echo "the test environment holds the locale, the home and the folders"
