(word order: G92 before or after G90, G04 consumes its letter, GX stops the scan, G54.1 forms)
G21 G90 G00 X10 Y20 Z30
G92 G90 X0 Y0
G01 X5 F100
G90 G92 X0
G01 X1
G04 Y10 X1.5
G01 Y1 GX50
G54.1X0
G01 Z1
G54.1 X0
G01 Z2
M30
