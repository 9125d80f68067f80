#!/usr/bin/env bash
# The bundled example definitions (examples/) on a CAM-posted Fanuc-style program as a user runs
# it: "T4 M06", the next tool pre-selected with "T5", its change by a later M06, no start code,
# and "G53 G0 Z0." retracts. paldex.exe cuts it in a batch with the shipped cutting report
# template; the checks read the outputs themselves:
#  - exit code 0, no interference in paldex.log and no interference report;
#  - the cut grid: the first groove has the drill's cone (tool 4, D8 118 degrees), the second the
#    ball of the taper ball (tool 5, R1.5), closed forms of the two shapes;
#  - the cutting report: every key of the template replaced, the tools that cut 4 then 5, and its
#    rapid and feed lengths and extents equal those of nc_trace's moves of the same program;
#  - the same program from the settings' own start point (no -S) cuts the same grid;
#  - sample.nc on the bundled definitions: exit 0, holes 5 mm below the block top.
#   example_definitions_test.sh <paldex.exe> <nc_trace.exe> <scratch>
set -u
exe=$1 trace=$2 scratch=$3
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/wine_lane.sh"
wine_test_begin "$scratch"
run="$scratch/run"
cp -r "$root/examples" "$run"
cp "$root/resources/paldex.mes" "$run/"
cp "$root/tests/data/nc/fanuc_two_tools.nc" "$run/"
cd "$run"
# The block of the example settings, maximum corner first; the tool starts 100 mm above the
# program origin (work coordinates), as nc_trace -p below.
settings_block paldex.ini
status=0
# The report of the program (-V6: the check pass from the start point, nothing cut), then the run.
wine "$exe" -V6 "-S(0,0,100)" fanuc_two_tools.nc || status=$?
[ $status = 0 ] || fail "the report batch ended with exit code $status"
status=0
wine "$exe" -X6 "-S(0,0,100)" "$block" fanuc_two_tools.nc -O "$run\\fanuc.dmf" || status=$?
[ $status = 0 ] || fail "the batch ended with exit code $status"
iconv -f CP932 -t UTF-8 paldex.log >log.txt 2>/dev/null || cp paldex.log log.txt
grep -qi "interference\|dameged" log.txt && fail "paldex.log tells of an interference: $(cat log.txt)"
[ -e interference.txt ] && fail "an interference report was written"
wine "$trace" -c zezuv.ctl -m zivar.mtl -t atc.ttl -p 0,0,100 fanuc_two_tools.nc >trace_crlf.txt ||
  fail "nc_trace failed on the program"
tr -d '\r' <trace_crlf.txt >trace.txt
python3 - "$run" "$z2" <<'PY' || failed=1
import math, re, struct, sys
run = sys.argv[1]
errors = []
# The cut grid, read straight from the DMF layout (nx, ny at 112, float heights from 156).
data = open(run + "/fanuc.dmf", "rb").read()
nx, ny = struct.unpack_from("<2i", data, 112)
h = struct.unpack_from("<%df" % (nx * ny), data, 156)
at = lambda x, y: h[int(round(y / 0.5)) * nx + int(round(x / 0.5))]
top = float(sys.argv[2])
# Groove 1, machine Y 35 at X 45: the drill D8 118 degrees 3 deep: a cone of half angle 59.
for r in (0.0, 1.0, 2.0, 3.0, 3.5):
    want = top - 3.0 + r / math.tan(math.radians(59))
    if abs(at(45, 35 + r) - want) > 0.02:
        errors.append("groove 1 at %.1f from its axis: %.3f, the drill cuts %.3f" % (r, at(45, 35 + r), want))
if at(45, 35 + 4.5) != top:
    errors.append("groove 1 is wider than the drill")
# Groove 2, machine Y 75 at X 85: the ball R1.5 of the taper ball, 1 deep.
for r in (0.0, 0.5, 1.0):
    want = top - 1.0 + 1.5 - math.sqrt(1.5 * 1.5 - r * r)
    if abs(at(85, 75 + r) - want) > 0.02:
        errors.append("groove 2 at %.1f from its axis: %.3f, the ball R1.5 cuts %.3f" % (r, at(85, 75 + r), want))
if at(85, 75 + 1.5) != top:
    errors.append("groove 2 is wider than the taper ball's ball")
# The report: every key replaced, each labelled line holds a value.
report = open(run + "/verify.txt", encoding="cp932").read()
if "$" in report or "not found" in report:
    errors.append("the report left a key or fell back to its fixed text:\n" + report)
for line in report.splitlines():
    if ":" in line and not line.split(":", 1)[1].strip():
        errors.append("an empty field: " + line)
# The per-tool lengths: tool 1 (in the spindle at the start) only rises before the change, the
# drill and the taper ball cut, in this order.
cutting = [int(t) for t, feed in re.findall(r"^\s*\d+ \| T(\d+)\s*\|\s*(\d+) \|", report, re.M) if int(feed) > 0]
if cutting != [4, 5]:
    errors.append("the tools that cut are %s, not 4 then 5:\n%s" % (cutting, report))
# nc_trace's moves: lengths of each kind from the start point, extents of the end points in
# machine coordinates (end + W).
pos, rapid, feed = [0.0, 0.0, 100.0], 0.0, 0.0
lo, hi = [1e9] * 3, [-1e9] * 3
for line in open(run + "/trace.txt"):
    m = re.match(r"(\w+) line=\d+ end=([-\d.]+),([-\d.]+),([-\d.]+).*W=([-\d.]+),([-\d.]+),([-\d.]+)", line)
    if not m:
        continue
    kind = m.group(1)
    end = [float(m.group(i)) for i in (2, 3, 4)]
    w = [float(m.group(i)) for i in (5, 6, 7)]
    if kind not in ("RAPID", "LINE"):
        errors.append("an arc in the trace: " + line)
    d = math.dist(pos, end)
    if kind == "RAPID":
        rapid += d
    else:
        feed += d
    pos = end
    for a in range(3):
        lo[a], hi[a] = min(lo[a], end[a] + w[a]), max(hi[a], end[a] + w[a])
def field(label):
    m = re.search(re.escape(label) + r"\s*:\s*(-?\d+)", report)
    return int(m.group(1)) if m else None
if field("rapid moves and tool changes") != int(rapid + 0.5):
    errors.append("rapid length %s, the trace's %.3f" % (field("rapid moves and tool changes"), rapid))
if field("feed moves") != int(feed + 0.5):
    errors.append("feed length %s, the trace's %.3f" % (field("feed moves"), feed))
m = re.search(r"all moves   X\s*(\S+) \.\.\s*(\S+)\s+Y\s*(\S+) \.\.\s*(\S+)\s+Z\s*(\S+) \.\.\s*(\S+)", report)
if not m:
    errors.append("no extents in the report")
else:
    got = [float(v) for v in m.groups()]
    want = [lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]]
    if any(abs(g - w) > 0.0005 for g, w in zip(got, want)):
        errors.append("extents %s, the trace's %s" % (got, want))
for e in errors:
    print("FAILED:", e)
sys.exit(1 if errors else 0)
PY
# The program as a user runs it, with no start point of its own: the tool starts where the
# example settings put it (NEW CONTROL POINT) and the cut is the same grid, cell for cell.
status=0
wine "$exe" -X6 "$block" fanuc_two_tools.nc -O "$run\\fanuc_own_start.dmf" || status=$?
[ $status = 0 ] || fail "the batch without -S ended with exit code $status"
[ -s fanuc.dmf ] && [ -s fanuc_own_start.dmf ] && cmp -s <(tail -c +157 fanuc.dmf) <(tail -c +157 fanuc_own_start.dmf) ||
  fail "the run from the settings' start point cuts another grid than the run from -S(0,0,100)"
# sample.nc still gives its documented cut on the bundled definitions.
status=0
wine "$exe" -X6 "-S(0,0,100)" "$block" sample.nc -O "$run\\sample.dmf" || status=$?
[ $status = 0 ] || fail "sample.nc ended with exit code $status"
python3 - "$run/sample.dmf" "$z2" <<'PY' || failed=1
import struct, sys
data = open(sys.argv[1], "rb").read()
top = float(sys.argv[2])
nx, ny = struct.unpack_from("<2i", data, 112)
h = struct.unpack_from("<%df" % (nx * ny), data, 156)
cut = sum(1 for v in h if v < top - 1e-3)
ok = abs(min(h) - (top - 5)) < 0.05 and max(h) <= top + 1e-3 and cut > 8000
print("sample.nc: lowest %.3f, %d cells cut" % (min(h), cut))
sys.exit(0 if ok else 1)
PY
[ $failed = 0 ] && echo "example_definitions: all checks passed"
exit $failed
