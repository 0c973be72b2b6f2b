#include "compare/compare_copy.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "db/read_value.h"
#include "transfer/settings_text.h"

namespace {

const StoredValue& Source(const CompareRow& row, CopyDirection direction) {
    return direction == kCopyToRight ? row.left : row.right;
}

const StoredValue& Destination(const CompareRow& row, CopyDirection direction) {
    return direction == kCopyToRight ? row.right : row.left;
}

// The contact a row is written to; false when the target has none for it.
bool TargetContact(const CompareRow& row, const CopyTarget& target, HostContact* contact) {
    if (target.side->kind == kSideContact) {
        *contact = target.side->contact;
        return true;
    }
    if (target.side->kind != kSideDatabase || !target.blocks) return false;
    for (const auto& known : target.settings->contacts) {
        if (known.first == row.block) {
            *contact = known.second;
            return true;
        }
    }
    return false;
}

const char kLineEnd[] = "\r\n";

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// What the import reads back as this module and setting, byte for byte.
bool Importable(const CompareRow& row) {
    if (row.module.empty() || row.name.empty() || HasLineBreak(row.module) || HasLineBreak(row.name)) return false;
    if (row.module.find_first_of("=]") != std::string::npos) return false;
    if (row.name.find('=', 1) != std::string::npos) return false;
    if (row.name.compare(0, 8, "Settings") == 0 || row.name.compare(0, 8, "CONTACT:") == 0) return false;
    // The import turns the bytes 02 and 03 of a text into line breaks.
    return row.right.type != kTypeString || row.right.bytes.find_first_of("\x02\x03") == std::string::npos;
}

// A line the import skips: no "=" in it, and it starts with none of the headers.
void WriteComment(const char* what, const CompareRow& row, FILE* file) {
    std::string text = std::string("; ") + what + " [" + row.module + "] " + row.name;
    for (char& c : text)
        if (c == '=' || c == '\r' || c == '\n') c = '?';
    fputs(text.c_str(), file);
    fputs(kLineEnd, file);
}

void WriteValueLine(const CompareRow& row, FILE* file) {
    StoredValue copy = row.right;       // the writer converts a text in place
    SettingValue value = ValueRecord(copy);
    WriteSettingLine(row.name.c_str(), value, file);
}

// Only the NULL contact's block can be reached by an import of an entire
// database's rows: every other header makes a new contact.
bool ReachableBlock(const CompareSide& leftSide, const CompareRow& row) {
    return leftSide.kind != kSideDatabase || row.block == "Settings";
}

}  // namespace

int CountDeletions(const std::vector<CompareRow>& rows, const std::vector<size_t>& chosen, CopyDirection direction) {
    int count = 0;
    for (size_t index : chosen) {
        const CompareRow& row = rows[index];
        if (Source(row, direction).type == kTypeDeleted && Destination(row, direction).type != kTypeDeleted) ++count;
    }
    return count;
}

CopyCount CopyRows(const std::vector<CompareRow>& rows, const std::vector<size_t>& chosen, CopyDirection direction,
                   const CopyTarget& target, bool deleteMissing) {
    CopyCount count;
    for (size_t index : chosen) {
        const CompareRow& row = rows[index];
        const StoredValue& source = Source(row, direction);
        const StoredValue& destination = Destination(row, direction);
        HostContact contact = 0;
        if (SameValue(source, destination) || !TargetContact(row, target, &contact)) continue;
        if (source.type == kTypeDeleted) {
            if (!deleteMissing) continue;
            DeleteSetting(contact, row.module.c_str(), row.name.c_str());
            ++count.deleted;
            continue;
        }
        // A change of type is a delete followed by a write.
        if (destination.type != kTypeDeleted && destination.type != source.type)
            DeleteSetting(contact, row.module.c_str(), row.name.c_str());
        WriteSettingValue(contact, row.module.c_str(), row.name.c_str(), ValueRecord(source));
        ++count.written;
    }
    return count;
}

bool WriteDifferences(const std::vector<CompareRow>& rows, std::vector<size_t> chosen, const CompareSide& leftSide,
                      FILE* file) {
    std::sort(chosen.begin(), chosen.end());     // rows are in key order: modules come together
    bool global = leftSide.kind == kSideDatabase || (leftSide.kind == kSideContact && leftSide.contact == 0);
    if (global) {
        fputs("Settings", file);
        fputs(kLineEnd, file);
    }
    const CompareRow* section = nullptr;
    for (size_t index : chosen) {
        const CompareRow& row = rows[index];
        if (!ReachableBlock(leftSide, row)) {
            WriteComment("not importable into an existing contact:", row, file);
            continue;
        }
        if (!Importable(row)) {
            WriteComment("cannot be written in this format:", row, file);
            continue;
        }
        if (!section || section->module != row.module) {
            if (section) fputs(kLineEnd, file);
            fputs(("[" + row.module + "]").c_str(), file);
            fputs(kLineEnd, file);
            section = &row;
        }
        if (row.right.type == kTypeDeleted) {
            WriteComment("delete", row, file);
        } else {
            WriteValueLine(row, file);
        }
    }
    fputs(kLineEnd, file);
    return !ferror(file);
}
