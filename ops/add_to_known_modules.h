// "Add To Known Modules" of a module item: the name joins the "CoreModules"
// list the plug-in keeps in the database and the known modules of this run.
#pragma once

#include <string>

// The name as the "CoreModules" list writes it: every space becomes "\ ".
std::string EscapeModuleName(const char* module);
// Appends the escaped name to "Korvane"/"CoreModules" of the NULL contact (or
// writes it alone when the setting is missing or not a string), then makes the
// name itself a known module. A name already in the list is appended again.
void AddToKnownModules(const char* module);
