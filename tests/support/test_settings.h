// The settings a test works on, its own and fresh, written and read as REGEDIT4 text whatever
// holds them. On Linux they are the file stand-in: a file in the test's folder. On Windows they
// are the registry itself: the station's key under a HKEY_CURRENT_USER of the test program's own
// (a key named after the process, which HKEY_CURRENT_USER stands for from the first test to the
// program's end, when it is removed), emptied for each test; the station's own reader imports
// the text into the key and its writer exports the key back, values in the registry's order.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "../platform/temp_folder.h"
#include "platform/registry.h"

#ifdef _WIN32
// The Windows side (test_settings_windows.cpp), on the station's key under the program's own
// HKEY_CURRENT_USER, a key under the user's TEST_SETTINGS_PARENT. Ready is false, and the others
// do nothing, when HKEY_CURRENT_USER could not be made the program's own: a test never touches the
// user's settings. OwnKey is that key's handle (an HKEY).
constexpr const char* TEST_SETTINGS_PARENT = "Software\\Orbel Vistrel tests";
bool TestSettingsKeyReady();
void* TestSettingsOwnKey();
void TestSettingsKeyEmptyAll();
void TestSettingsKeyWrite(const std::string& text);
std::string TestSettingsKeyRead();
void TestSettingsKeyClear();
#endif

class TestSettings {
public:
    explicit TestSettings(const TempFolder& folder) : m_Path(folder / "registry.reg")
    {
#ifdef _WIN32
        if (!TestSettingsKeyReady()) {
            ADD_FAILURE() << "HKEY_CURRENT_USER could not be made the test program's own";
            return;
        }
        TestSettingsKeyEmptyAll();  // what an earlier test left
#else
        SetRegistryFilePath(m_Path);
#endif
    }
    ~TestSettings()
    {
#ifndef _WIN32
        SetRegistryFilePath("");
#endif
    }
    TestSettings(const TestSettings&) = delete;
    TestSettings& operator=(const TestSettings&) = delete;

    // The settings are `text` and nothing else.
    void Write(const std::string& text) const
    {
#ifdef _WIN32
        TestSettingsKeyWrite(text);
#else
        std::ofstream(m_Path) << text;
#endif
    }
    // The settings as text; empty when there are none (the file stand-in writes no file for a
    // key no value was set in).
    std::string Read() const
    {
#ifdef _WIN32
        return TestSettingsKeyRead();
#else
        return ReadFileBytes(m_Path);
#endif
    }
    // No settings at all, as on a first start.
    void Clear() const
    {
#ifdef _WIN32
        TestSettingsKeyClear();
#else
        std::remove(m_Path.c_str());
#endif
    }

private:
    std::string m_Path;
};
