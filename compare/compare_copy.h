// The compare window's two operations on rows: copying values to the other
// side, and writing the differences as an import file. No window here.
#pragma once

#include <cstdio>
#include <vector>

#include "compare/compare_core.h"

enum CopyDirection { kCopyToRight, kCopyToLeft };

// The side written to, with what was read of it (an entire database's blocks).
struct CopyTarget {
    const CompareSide* side;
    const SideSettings* settings;
    bool blocks;                // blocks are compared (BlocksCompared)
};

struct CopyCount {
    int written = 0;
    int deleted = 0;
};

// How many of the chosen rows the target holds and the source lacks.
int CountDeletions(const std::vector<CompareRow>& rows, const std::vector<size_t>& chosen, CopyDirection direction);

// Writes the source's value of every chosen row to the target through the
// host's services; where the source has none the target's setting is deleted,
// or left alone when deletions are not wanted. Equal rows and rows the target
// cannot be written for (a file, a block it does not know) are passed over.
CopyCount CopyRows(const std::vector<CompareRow>& rows, const std::vector<size_t>& chosen, CopyDirection direction,
                   const CopyTarget& target, bool deleteMissing);

// Writes text that, imported into the left side's contact, makes the chosen
// rows' settings what the right side holds: the right values, and for a
// setting only the left side holds a comment line naming it, since the
// format has no deletion. Rows the format cannot carry (a line break in a
// name, a module name with "=" or "]") are comments too. True when every
// byte reached the stream.
bool WriteDifferences(const std::vector<CompareRow>& rows, std::vector<size_t> chosen, const CompareSide& leftSide,
                      FILE* file);
