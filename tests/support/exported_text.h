// What the settings text writer puts out for a scope, as bytes, through a
// scratch file as the export writes one.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "db/names.h"
#include "tests/support/scratch_file.h"
#include "transfer/settings_text.h"

inline std::string ExportedText(HostContact contact, const char* module) {
    NameList modules;
    EXPECT_TRUE(ListModules(&modules));
    FILE* file = ScratchFile();
    EXPECT_NE(file, nullptr);
    if (!file) return "";
    EXPECT_TRUE(WriteSettingsText(contact, module, modules, file));
    FreeNameList(&modules);
    rewind(file);
    std::string bytes;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
    fclose(file);
    return bytes;
}
