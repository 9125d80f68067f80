#!/usr/bin/env bash
# Runs the typed-number tests of the work edit dialogs. Each round of a refused number closes a
# message box and many a dialog: the tests run an unmanaged copy of the program, as the
# option-dialog tests do.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$1
scratch=$2
. "$here/wine_lane.sh"
wine_unmanaged_copy "$scratch" paldex_numbers.exe || exit 1
bash "$here/run_window_test.sh" "$exe" --gtest_filter=DialogNumbers.*
