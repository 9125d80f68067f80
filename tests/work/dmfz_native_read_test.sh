#!/usr/bin/env bash
# dmfz_native_read, the native readers' check of a .DMFZ written under Wine, on the example's
# .DMFZ and the DMF wimlib's own decoder makes of it (dmfz_codec.py): it passes there, and fails
# for a DMF with one cell changed, for damaged LZMS data and for stored blocks.
#   dmfz_native_read_test.sh <dmfz_native_read> <scratch folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tool=$1
scratch=$2
mkdir -p "$scratch"
fixture=$here/../data/work/example_cut.DMFZ
python3 "$here/dmfz_codec.py" decode "$fixture" "$scratch/cut.dmf"
python3 - "$here" "$fixture" "$scratch" <<'EOF'
import struct, sys
sys.path.insert(0, sys.argv[1])
import dmfz_codec
fixture, scratch = sys.argv[2], sys.argv[3]
plain = open(scratch + "/cut.dmf", "rb").read()
cell = bytearray(plain)
at = 156 + 4 * (201 * 100 + 100)  # the height of cell (100, 100)
struct.pack_into("<f", cell, at, struct.unpack_from("<f", cell, at)[0] - 0.25)
open(scratch + "/one_cell.dmf", "wb").write(cell)
flipped = bytearray(open(fixture, "rb").read())
flipped[32] ^= 0x01
open(scratch + "/flipped.dmfz", "wb").write(flipped)
open(scratch + "/stored.dmfz", "wb").write(dmfz_codec.header(len(plain), len(plain)) +
                                           struct.pack("<I", len(plain)) + plain)
EOF
status=0
check() {  # <expected exit code> <what is found> <dmfz> <dmf>
  set +e
  out=$("$tool" "$3" "$4" "$scratch/native.dmfz" 2>&1)
  rc=$?
  set -e
  if [ "$rc" != "$1" ] || ! grep -q "$2" <<<"$out"; then
    echo "FAILED $(basename "$3") with $(basename "$4"): exit code $rc, expected $1 and \"$2\": $out"
    status=1
  fi
}
check 0 "cell for cell" "$fixture" "$scratch/cut.dmf"
check 1 "loads as another model than the .DMF: height of cell 20200 (100, 100)" "$fixture" "$scratch/one_cell.dmf"
check 1 "the native reader refuses the .DMFZ as a model" "$scratch/flipped.dmfz" "$scratch/cut.dmf"
check 1 "compressed less than by the native build" "$scratch/stored.dmfz" "$scratch/cut.dmf"
[ "$status" = 0 ] && echo "dmfz_native_read: passes the example, fails each damage"
exit $status
