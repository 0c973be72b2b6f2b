/*
 * Gives each test a host core emptied of earlier state and freshly registered services, with the
 * plug-in linked to it only between SetUp and TearDown.
 */
#include "tests/support/host_fixture.h"

void HostCoreTest::SetUp() {
    host::ResetServices();
    host::ClearHostFaults();
    host::DbClear();
    host::ResetPluginThreads();
    host::ClearTranslations();
    host::UnloadAllProtocols();
    host::RegisterDatabaseServices();
    host::RegisterCryptServices();
    host::RegisterContactServices();
    host::RegisterThreadServices();
    host::RegisterLanguageServices();
    SetHostLink(host::LinkRecord());
}

void HostCoreTest::TearDown() {
    // Unlinked first, before the services are reset.
    SetHostLink(nullptr);
    host::ResetServices();
    host::ClearHostFaults();
    host::DbClear();
    host::ClearTranslations();
}
