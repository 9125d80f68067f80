#!/usr/bin/env bash
# Runs the option-dialog window tests, then reads the settings files the program wrote back at
# exit with crudini (an INI reader nobody here wrote), against the lists the tests left in
# expect.txt ("section key value" per line); then the Japanese test once under the Japanese
# locale, where Wine runs with code page 932.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$1
scratch=$2
# Hundreds of dialog rounds: the tests run an unmanaged copy of the program.
. "$here/wine_lane.sh"
wine_unmanaged_copy "$scratch" paldex_dialogs.exe || exit 1
. "$here/check_settings.sh"
bash "$here/run_window_test.sh" "$exe" --gtest_filter=-*Japanese* || exit 1
found=0
for expect in "$scratch"/*/expect.txt; do
  [ -f "$expect" ] || continue
  found=1
  ini="$(dirname "$expect")/paldex.ini"
  check_settings "$ini" "$expect" || exit 1
done
[ "$found" = 1 ] || { echo "no expect.txt: the tests did not get to their settings"; exit 1; }
echo "crudini: the settings written at exit are as the dialogs set them"
LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8 PALDEX_EXPECT_JAPANESE=1 \
  bash "$here/run_window_test.sh" "$exe" --gtest_filter=*Japanese*
