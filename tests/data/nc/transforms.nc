(scaling, mirror with arc flip, rotation, G69 continues from the rotated position)
G21 G90 G17 G00 X0 Y0 Z0
G51 X0 Y0 P2.
G01 X5 Y5 F100
G50
G51.1 X0
G01 X10 Y0
G02 X20 Y0 R5
G50.1 X0
G68 X0 Y0 R90.
G01 X10 Y0
G69
G91 G01 X1
M30
