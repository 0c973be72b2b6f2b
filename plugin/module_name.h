// The plug-in's own name: the module of its preferences and placement in the
// NULL contact, the group of its services, and the caption of its failure
// reports. No window here.
#pragma once

const char kModuleName[] = "Korvane";
