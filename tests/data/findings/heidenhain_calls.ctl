; HEIDENHAIN-type controller (G codes, cycles defined and called by M99), metric, no start code
PRODUCT HEIDENHAIN
UNIT 1/1000
DECIMAL POINT=YES
INITIAL PLANE XY
RETURN LEVEL INITIAL
G00MODE LINE
