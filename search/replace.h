// Replacing a text in every string value of the database, the NULL contact's
// included. Names and values of other types are never touched. No window here.
#pragma once

// Results besides the number of values rewritten.
const int kReplaceOutOfMemory = -1;     // the run stopped; what was written stays written
const int kReplaceNoModuleList = -2;    // nothing was read or written

// Rewrites every STRING value in which the text occurs (byte for byte,
// case-sensitive) and counts each rewritten value once. An empty text
// replaces nothing.
int ReplaceInStringValues(const char* find, const char* replacement);

// The value with every occurrence of the text replaced, found left to right
// and never overlapping; the inserted replacement is not searched again.
// A heap text for the caller to free, or none when memory ran out.
char* BuildReplacedText(const char* value, const char* find, const char* replacement);
