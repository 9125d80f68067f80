(CAM-posted Fanuc-style program: two tools, the next one pre-selected, no start code)
G21 G90 G17 G40 G49 G80
G53 G0 Z0.
T4 M06
(DRILL D8)
T5
G54 G0 X10. Y10. S2000 M03
G43 H4 Z20.
G1 Z-3. F150.
X30.
G0 Z20.
G53 G0 Z0.
M06
(TAPER BALL R1.5)
G54 G0 X50. Y50. S4000 M03
G43 H5 Z20.
G1 Z-1. F400.
X70.
G0 Z20.
G53 G0 Z0.
M30
