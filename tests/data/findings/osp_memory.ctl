; OSP-type controller, metric, no start code, the subprograms kept in memory
PRODUCT OSP
UNIT 1/1000
DECIMAL POINT=YES
INITIAL PLANE XY
RETURN LEVEL INITIAL
G00MODE LINE
RUN TYPE MEMORY
