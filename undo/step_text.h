// A step's before-values in the settings text format, so that what a
// command replaced can be kept as a file and imported again.
#pragma once

#include <cstdio>

#include "undo/step.h"

// Writes, per contact of the step, its block and per module its section of
// the values the settings had before the step; settings that were absent
// before have no line. True when every byte reached the stream.
bool WriteStepBeforeValues(const Step& step, FILE* file);
