%
(a grid of holes: each row is drilled from its first hole by an incremental repeat)
G90 G17 G98 G00 X0. Y0. Z10.
G81 X1. Y1. Z-2. R1. F100.
G91 X.480 L6
G90 Y1.5
G91 X-.480 L6
G90 G80 G00 Z10.
M30
%
