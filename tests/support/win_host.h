// The whole host for a test: its services, main window and menu, and the
// plug-ins the test names, started and stopped around each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/app.h"

// Files beside the running test program (the build's bin folder).
std::string BesideTests(const std::string& name);
std::string KorvaneDllPath();
std::string TestPluginDllPath();
// A fresh scratch folder for one test's files.
std::string ScratchFolder(const std::string& name);
std::string ReadFileBytes(const std::string& path);
// Runs korvane-host.exe with these arguments and returns its exit code; -1
// when it did not end in time (it is then stopped), -2 when it did not start.
int RunHostProgram(const std::string& arguments, unsigned milliseconds);
// The same, with what the program wrote to its standard error.
int RunHostProgramCapturing(const std::string& arguments, unsigned milliseconds, std::string* errorOutput);
void WriteFileBytes(const std::string& path, const std::string& bytes);

class WinHostTest : public ::testing::Test {
protected:
    // Starts the host with these plug-ins (none by default) and no visible window.
    void StartWith(const std::vector<std::string>& plugins, const std::string& database = "");
    void TearDown() override;
    bool started_ = false;
};
