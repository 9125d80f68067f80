#!/usr/bin/env bash
# Runs the batch-run tests of paldex.exe, then reads every model they saved with the readers of
# batch_models.py: the DMF also with the independent DMF reader, the STL and VRML files by their
# own layouts, each checked against the example's cut, the .DMFZ also with the native build's
# readers. Last, paldex.exe reads the .DMFZ the native build wrote of the cut, and that is read.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$1
scratch=$2
# A log folder whose paldex.log is always full (a link to /dev/full), for the test of a batch
# that cannot write its log; the test's scratch clearing leaves sub-folders alone.
mkdir -p "$scratch/batch_full_log/logs"
ln -sfn /dev/full "$scratch/batch_full_log/logs/paldex.log"
bash "$here/run_window_test.sh" "$exe" --gtest_filter=-BatchRunAfterNativeReaders.*
expect="$scratch/expect.txt"
[ -f "$expect" ] || { echo "no expect.txt: the batch runs did not get to their saves"; exit 1; }
python3 "$here/batch_models.py" "$expect"
# The native build's readers left its .DMFZ of the example's cut beside it: read under Wine.
bash "$here/run_window_test.sh" "$exe" --gtest_filter=BatchRunAfterNativeReaders.*
python3 "$here/batch_models.py" "$expect"
