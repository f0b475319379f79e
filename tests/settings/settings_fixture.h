#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "settings/registry_file.h"
#include "settings/secret_store.h"
#include "settings/session_account.h"
#include "testsupport/temp_dir.h"

namespace wexo::test {

// A fresh config home (XDG_CONFIG_HOME) and an in-memory secret store per
// test, and an empty session account before and after.
class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() : m_config("XDG_CONFIG_HOME", m_dir.File("config")), m_secrets(m_store) {
        ResetSession();
    }
    ~SettingsTest() override { ResetSession(); }

    static void ResetSession() {
        SetSessionAccount("");
        SetSessionPassword("");
        g_bAutoLogin = 0;
        SetReloginPrompt(nullptr);
    }

    std::string ConfigHome() const { return m_dir.File("config"); }
    std::string RegistryPath() const { return ConfigHome() + "/wexo/registry"; }
    RegistryFile Registry() const { return RegistryFile(RegistryPath()); }

    TempDir m_dir;
    ScopedEnv m_config;
    MemorySecretStore m_store;
    ScopedSecretStore m_secrets;
};

}  // namespace wexo::test
