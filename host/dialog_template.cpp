/*
 * Walks a dialog template from its first byte to its last item and collects each item's control
 * number. A Cursor holds the position; ReadHeader moves it past the header and yields the item
 * count, then ReadItem runs once per item. The fields have varying lengths, so everything must be
 * read in order, even what is thrown away. The first read that would pass the end returns false,
 * and that goes straight up to the caller.
 */
#include "host/dialog_template.h"

#include <cstdint>

namespace host {
namespace {

const uint32_t kSetFont = 0x40;        // DS_SETFONT
const uint32_t kShellFont = 0x48;      // DS_SHELLFONT

struct Cursor {
    const unsigned char* bytes;
    size_t size;
    size_t at;

    // Puts the low byte first whatever the machine's order or the address's alignment: 34 12 in
    // hex gives 0x1234. The test subtracts instead of adding to at, so it cannot overflow.
    bool Word(uint16_t* v) {
        if (at > size || size - at < 2) return false;
        *v = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
        at += 2;
        return true;
    }
    bool Dword(uint32_t* v) {
        uint16_t low, high;
        if (!Word(&low) || !Word(&high)) return false;
        *v = low | (static_cast<uint32_t>(high) << 16);
        return true;
    }
    bool Skip(size_t n) {
        if (at > size || size - at < n) return false;
        at += n;
        return true;
    }
    bool SkipText() {
        uint16_t c;
        do {
            if (!Word(&c)) return false;
        } while (c != 0);
        return true;
    }
    // A text, none (0) or a number (0xFFFF and a word).
    bool SkipNameOrNumber() {
        uint16_t first;
        if (!Word(&first)) return false;
        if (first == 0) return true;
        // The marker word is already consumed, so only the number's two bytes remain.
        if (first == 0xFFFF) return Skip(2);
        return SkipText();
    }
    // Aligns the offset from the template's start, not the address. At 22 it skips 2; at 24 the
    // outer % 4 turns 4 into 0.
    bool AlignDword() { return Skip((4 - at % 4) % 4); }
};

bool ReadHeader(Cursor* c, bool extended, uint16_t* count) {
    uint32_t style = 0, skipped;
    if (extended) {
        // The extended form has the version and signature, the help number and the extended style
        // ahead of the style; the plain form starts with the style.
        if (!c->Skip(4) || !c->Dword(&skipped) || !c->Dword(&skipped) || !c->Dword(&style)) return false;
    } else {
        if (!c->Dword(&style) || !c->Dword(&skipped)) return false;
    }
    // The 8 bytes are the dialog's position and size; menu, window class and title follow.
    if (!c->Word(count) || !c->Skip(8)) return false;
    if (!c->SkipNameOrNumber() || !c->SkipNameOrNumber() || !c->SkipText()) return false;
    if (style & (kSetFont | kShellFont)) {
        if (!c->Skip(2)) return false;
        if (extended && !c->Skip(4)) return false;
        if (!c->SkipText()) return false;
    }
    return true;
}

bool ReadItem(Cursor* c, bool extended, int* control) {
    if (!c->AlignDword()) return false;
    uint32_t skipped;
    if (extended) {
        uint32_t id;
        if (!c->Dword(&skipped) || !c->Dword(&skipped) || !c->Dword(&skipped) || !c->Skip(8) ||
            !c->Dword(&id))
            return false;
        *control = static_cast<int>(static_cast<int32_t>(id));
    } else {
        // The plain form has a 16-bit number, widened with its sign so that 0xFFFF gives -1, as
        // 0xFFFFFFFF does in the extended form.
        uint16_t id;
        if (!c->Dword(&skipped) || !c->Dword(&skipped) || !c->Skip(8) || !c->Word(&id)) return false;
        *control = static_cast<int16_t>(id);
    }
    uint16_t extra;
    if (!c->SkipNameOrNumber() || !c->SkipNameOrNumber() || !c->Word(&extra)) return false;
    return c->Skip(extra);
}

}  // namespace

// The list is emptied first, and after a false return it may hold the items read up to that point.
bool ReadTemplateControls(const unsigned char* bytes, size_t size, std::vector<int>* controls) {
    controls->clear();
    if (!bytes || size < 4) return false;
    Cursor c{bytes, size, 0};
    // The cursor still starts at 0, so ReadHeader skips these four bytes itself.
    bool extended = bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0xFF && bytes[3] == 0xFF;
    uint16_t count = 0;
    if (!ReadHeader(&c, extended, &count)) return false;
    for (uint16_t i = 0; i < count; ++i) {
        int control = 0;
        if (!ReadItem(&c, extended, &control)) return false;
        controls->push_back(control);
    }
    return true;
}

}  // namespace host
