/*
 * Compares and searches zero-terminated names byte by byte, without allocating or asking the
 * locale. NaturalCompare walks both texts together and hands each pair of digit runs to
 * CompareDigitRuns, which advances both pointers itself. Other bytes go through FoldCase, which
 * ContainsIgnoringCase shares, so both ignore case for ASCII letters only.
 */
#include "ui/list_order.h"

#include <cstring>

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

unsigned char FoldCase(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Compares the digit runs starting at *a and *b by their number (leading
// zeros skipped, then the longer run is the larger), and moves both past
// their runs. Equal numbers answer 0; the caller breaks such ties later.
int CompareDigitRuns(const unsigned char*& a, const unsigned char*& b) {
    while (*a == '0' && IsDigit(a[1])) ++a;
    while (*b == '0' && IsDigit(b[1])) ++b;
    const unsigned char* endA = a;
    const unsigned char* endB = b;
    while (IsDigit(*endA)) ++endA;
    while (IsDigit(*endB)) ++endB;
    const std::size_t lengthA = static_cast<std::size_t>(endA - a);
    const std::size_t lengthB = static_cast<std::size_t>(endB - b);
    int result = 0;
    if (lengthA != lengthB) {
        result = lengthA < lengthB ? -1 : 1;
    } else {
        // With equal lengths, byte order is numeric order. No integer is built, so a run of any
        // length cannot overflow.
        result = std::memcmp(a, b, lengthA);
    }
    a = endA;
    b = endB;
    return result;
}

}  // namespace

int NaturalCompare(const char* a, const char* b) {
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b);
    while (*pa && *pb) {
        if (IsDigit(*pa) && IsDigit(*pb)) {
            const int runs = CompareDigitRuns(pa, pb);
            if (runs != 0) return runs;
            continue;
        }
        const unsigned char ca = FoldCase(*pa);
        const unsigned char cb = FoldCase(*pb);
        if (ca != cb) return ca < cb ? -1 : 1;
        ++pa;
        ++pb;
    }
    // One text ran out first: the shorter sorts before the longer, as "Item" before "Item2".
    if (*pa || *pb) return *pa ? 1 : -1;
    // Settles ties left by case or leading zeros: "a07" and "a7" match up to here, then '0' < '7'
    // puts "a07" first.
    return std::strcmp(a, b);
}

bool ContainsIgnoringCase(const char* text, const char* needle) {
    if (!*needle) return true;
    for (const char* start = text; *start; ++start) {
        const char* t = start;
        const char* n = needle;
        while (*t && *n &&
               FoldCase(static_cast<unsigned char>(*t)) == FoldCase(static_cast<unsigned char>(*n))) {
            ++t;
            ++n;
        }
        // The needle was used up, so it matched in full from this start.
        if (!*n) return true;
    }
    return false;
}
