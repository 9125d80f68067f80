// standins.cpp - work model entries of other start-up and shutdown steps that are not built yet.
