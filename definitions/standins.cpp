// standins.cpp - start-up and shutdown entries of the definitions that are not built yet.
// Each reads nothing and leaves the tables empty, so that start-up runs in order.
#include "definitions/tools.h"

