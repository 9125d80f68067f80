; Fanuc-style vertical machining centre control (a 0i-MF type): metric, decimal-point
; programming, no start code. Machine zero is the top of the Z travel; G54 puts the program
; origin 25 mm in from the example block's front left corner, Z0 on its top, 250 mm below
; machine zero. Tool lengths are not kept as H offsets (see README.md).
NAME(MAX20)=FANUC 0i-MF VMC
NAME COLOR 255,255,255, 0,0,128
PRODUCT NORMAL
UNIT 1/1000
DECIMAL POINT=YES
PRE READ 20
INITIAL PLANE XY
RETURN LEVEL INITIAL
ONLY G40 OFFSET
CHECK F0 YES
R-TOLERANCE 0.02
; The characters this dialect reads besides the digits: a program with any other outside a
; comment (lower case, #<name> parameters, [expressions]) is refused as Invalid Character.
CHECK CHAR "GTMXYZIJKRPQLDHFOSN().-+ /%<>"
CHECK RADIUS OFFSET = STOP+LIST
CHECK REVERSE ARC YES
SMOOTH ANGLE 3.0
FEEDRATE DIRECT
TOOL OFFSET MEMORY C
G92MODE NORMAL
G49MODE NORMAL
G00MODE LINE
REPLACE 'M198' 'M98'
STOP CHARACTER = M00, M01, M30
STOP OPTION NORMAL
CYCLE(D) 0.5
G83 CLEARANCE 1.0
CYCLE(L0) IGNORE
RUN TYPE MEMORY
RIGID TAP ON
MEMORY D01= 5.000000,0.000000
MEMORY D02= 5.000000,0.000000
MEMORY D03= 6.000000,0.000000
MEMORY D04= 4.000000,0.000000
MEMORY D05= 1.500000,0.000000
MEMORY G54= (25.000000,25.000000,-250.000000)
MEMORY G55= (0.000000,0.000000,-250.000000)
MEMORY REF-PT1= 0.000000,0.000000,0.000000
