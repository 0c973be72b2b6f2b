// What a text typed into the Data cell of a setting stores, decided by its
// first characters and the setting's current type.
#pragma once

#include <cstdint>
#include <string>

#include "ui/edit/typed_number.h"

struct DataCommit {
    enum Action {
        kNothing,       // nothing is written
        kNumber,        // a number of `type`
        kString,        // `text` (a quoted text without its quotes) as a STRING
        kWholeText,     // the editor's whole text as a STRING
        kUnreadable,    // a number was meant but has no digit: nothing is written, the user is told
        kDoesNotFit,    // a number that `type` cannot hold, or with more after its digits: refused, the user is told
    } action;
    uint8_t type;       // for kNumber and kDoesNotFit
    uint32_t number;    // for kNumber, already cut to the type's width
    std::string text;   // for kString
    bool deleteFirst;   // the setting is deleted before the write (its type changes)
};

// `text` is the editor's whole text.
DataCommit DecideDataCommit(const std::string& text, uint8_t currentType);
