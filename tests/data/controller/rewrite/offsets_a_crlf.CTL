# mill controller
PRODUCT = FANUC
TOOL OFFSET MEMORY = A

MEMORY D05= 2.000000
MEMORY H03= 1.000000
  ; trailing comment
