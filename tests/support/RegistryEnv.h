// Points the per-user and machine-wide registry files at a temporary
// folder for one test and puts the environment back afterwards.
#pragma once

#include "support/TempDir.h"

#include <cstdlib>
#include <optional>
#include <string>

// Reads the old value of each variable in the member initialisers, before the constructor's body
// overwrites it, and writes both back in the destructor. The folder is the first member, so it is
// destroyed last, when the variables no longer point into it. The path getters only compose names;
// they create nothing.
class RegistryEnv {
public:
    RegistryEnv()
        : m_oldConfig(Get("XDG_CONFIG_HOME")), m_oldMachine(Get("MELODARA_MACHINE_DIR"))
    {
        ::setenv("XDG_CONFIG_HOME", m_dir.file("config").c_str(), 1);
        ::setenv("MELODARA_MACHINE_DIR", m_dir.file("machine").c_str(), 1);
    }
    ~RegistryEnv()
    {
        Restore("XDG_CONFIG_HOME", m_oldConfig);
        Restore("MELODARA_MACHINE_DIR", m_oldMachine);
    }
    RegistryEnv(const RegistryEnv&) = delete;
    RegistryEnv& operator=(const RegistryEnv&) = delete;

    std::string UserFile() const { return m_dir.file("config/melodara/user.reg"); }
    std::string MachineDir() const { return m_dir.file("machine"); }
    std::string MachineFile() const { return m_dir.file("machine/machine.reg"); }
    const TempDir& Dir() const { return m_dir; }

private:
    static std::optional<std::string> Get(const char* name)
    {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void Restore(const char* name, const std::optional<std::string>& value)
    {
        // An empty optional means the variable was not set; it is unset again, since an empty
        // value would still count as set for getenv.
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    TempDir m_dir;
    std::optional<std::string> m_oldConfig;
    std::optional<std::string> m_oldMachine;
};
