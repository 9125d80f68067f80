#!/usr/bin/env bash
# Runs the typed-number tests of the work edit dialogs. Each round of a refused number closes a
# message box and many a dialog; without a window manager Wine waits up to 2 s for every
# captioned window it hides, so the tests run a copy of the program whose windows Wine does not
# hand to a window manager (a setting of that copy's name only), as the option-dialog tests do.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$1
scratch=$2
copy="$scratch/paldex_numbers.exe"
cp "$PALDEX_EXE" "$copy" || exit 1
bash "$here/run_window_test.sh" reg add 'HKCU\Software\Wine\AppDefaults\paldex_numbers.exe\X11 Driver' \
  /v Managed /d N /f >/dev/null || exit 1
export PALDEX_EXE="$copy"
bash "$here/run_window_test.sh" "$exe" --gtest_filter=DialogNumbers.*
