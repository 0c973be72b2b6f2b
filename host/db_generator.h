// What the programs that write a database file share (korvane-make-sample and
// korvane-make-big-db): settings put straight into our host's database, and
// the run that empties the database, fills it and saves it.
#pragma once

#include <cstdint>
#include <string>

#include "db/records.h"

namespace generator {

// A write the database refuses is told on stderr and makes the run fail.
void PutNumber(HostContact contact, const char* module, const char* setting, uint8_t type, uint32_t number);
void PutText(HostContact contact, const char* module, const char* setting, const std::string& text);
void PutBlob(HostContact contact, const char* module, const char* setting, const std::string& bytes);

// "PROGRAM FILE": empties the database, calls fill and saves the result to
// FILE. Exit status: 0 when saved with every write stored, 1 when a write or
// the save failed or memory ran out (the file is left alone then), 2 for a
// wrong command line.
int GenerateDatabase(int argc, char** argv, const char* program, void (*fill)());

}  // namespace generator
