// The settings key: a small stand-in for the registry calls the station makes (create or open a
// key, query a value, set a value, close). On Windows it is the registry itself
// (registry_windows.cpp). Elsewhere the key lives in a text file in the REGEDIT4 export format
// (registry_file.cpp, regedit_file.h), so an administrator can read and edit it and import it
// into a Windows registry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Value types, with the registry's numbers.
constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_EXPAND_SZ = 2;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;

// Results, with the registry's numbers.
constexpr long REGISTRY_OK = 0;
constexpr long REGISTRY_NOT_FOUND = 2;      // no such value
constexpr long REGISTRY_ACCESS_DENIED = 5;  // the key or its file cannot be opened
constexpr long REGISTRY_INVALID = 87;       // a bad argument, or the key is not open
constexpr long REGISTRY_MORE_DATA = 234;    // the value is larger than the caller's buffer
constexpr long REGISTRY_NO_ROOM = 1450;     // no room for the value (the file stand-in: file too large)

// What the file stand-in found wrong with the settings file at the last Create (the registry
// itself reports None). Each is said once on standard error where it is found.
enum class RegistryProblem {
    None,
    MovedAside,     // it could not be parsed and was moved aside; the key starts empty
    DamagedBefore,  // a copy moved aside by an earlier run is still beside the file
    NotAFile,       // a folder, FIFO or device is in its place; the key cannot be opened
    Unreadable,     // it exists but cannot be read; the key cannot be opened
    ReadOnly,       // it has no write permission: the key opens, but Close writes nothing
    Damaged,        // OpenToRead only: it could not be parsed (Create would move it aside)
    Busy,           // another process kept the key open for longer than Create waits; not opened
};

class RegistryKey {
public:
    RegistryKey();
    ~RegistryKey();  // closes the key
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens HKEY_CURRENT_USER\<subKey> with full access, creating it if missing. The file
    // stand-in holds the settings file's lock from here to Close, so that one process's
    // read-change-write never overwrites another's: a second Create (another process, or another
    // key object in this one) waits until the first key is closed, at most 10 seconds, and then
    // fails with Problem() Busy.
    long Create(const std::string& subKey);
    // Opens HKEY_CURRENT_USER\<subKey> to read only, for a look before the settings are loaded:
    // nothing is created, moved aside or written, and nothing is said. REGISTRY_NOT_FOUND when
    // the key (or its file) does not exist; REGISTRY_ACCESS_DENIED when it cannot be read or
    // parsed (Problem() says which), left for Create to handle. SetValue fails on such a key.
    long OpenToRead(const std::string& subKey);
    // Reads a value. `size` holds the buffer size on entry and the value's size on return (also
    // when the buffer was too small, with REGISTRY_MORE_DATA, or when `data` is null). Strings
    // come with their terminating zero.
    long QueryValue(const std::string& name, uint32_t* type, uint8_t* data, uint32_t* size);
    // Writes a value of `type` (REG_DWORD: 4 bytes; REG_SZ: the text and its terminating zero).
    // The file stand-in refuses a value that would make the file larger than Create reads back
    // (1 MiB), with REGISTRY_NO_ROOM and a line on standard error; the key then writes nothing at
    // Close (which fails), so the file stays as it was.
    long SetValue(const std::string& name, uint32_t type, const uint8_t* data, uint32_t size);
    // Closes the key; the file stand-in writes its changes here, atomically, and releases the
    // lock.
    long Close();
    bool IsOpen() const;
    // The finding of the last Create.
    RegistryProblem Problem() const { return m_Problem; }

    struct Impl;

private:
    std::unique_ptr<Impl> m_Impl;
    RegistryProblem m_Problem = RegistryProblem::None;
};

// Where the file stand-in keeps the key: the path set here (the station's --registry option),
// else $ORBEL_VISTREL_REGISTRY, else $XDG_CONFIG_HOME/orbel-tandor/registry.reg (~/.config
// when XDG_CONFIG_HOME is unset). An empty path clears the override.
void SetRegistryFilePath(const std::string& path);
std::string RegistryFilePath();

// Tests only: called by the file stand-in after the new file is written and flushed, just before
// it replaces the old one (a test ends the process there to show the old file survives).
void SetRegistryBeforeRenameHook(void (*hook)());
