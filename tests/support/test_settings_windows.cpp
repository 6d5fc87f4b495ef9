// The test settings on Windows: the station's key under a HKEY_CURRENT_USER of the test program's
// own, a fresh key named after the process under the user's, which HKEY_CURRENT_USER stands for
// from the first use to the program's end, when it is removed. Texts go in through the station's
// own REGEDIT4 reader and come out through its writer.
#include "support/test_settings.h"

#include <string>
#include <vector>

#include "platform/regedit_file.h"
#include "station/settings_store.h"

// After the station's headers: they name the registry's value types themselves.
#include <windows.h>

namespace {

class OwnCurrentUser {
public:
    OwnCurrentUser()
    {
        char program[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, program, MAX_PATH);
        const std::string path = program;
        m_Name = std::string(TEST_SETTINGS_PARENT) + "\\" + path.substr(path.find_last_of("\\/") + 1) + "-" +
                 std::to_string(GetCurrentProcessId());
        RegDeleteTreeA(HKEY_CURRENT_USER, m_Name.c_str());  // left by an earlier program of the same id
        if (RegCreateKeyExA(HKEY_CURRENT_USER, m_Name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &m_Key, nullptr) != ERROR_SUCCESS)
            m_Key = nullptr;
        m_Own = m_Key != nullptr && RegOverridePredefKey(HKEY_CURRENT_USER, m_Key) == ERROR_SUCCESS;
    }
    ~OwnCurrentUser()
    {
        if (m_Own)
            RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        if (m_Key != nullptr) {
            RegCloseKey(m_Key);
            RegDeleteTreeA(HKEY_CURRENT_USER, m_Name.c_str());
            RegDeleteKeyA(HKEY_CURRENT_USER, TEST_SETTINGS_PARENT);  // only when no other program's is left
        }
    }
    OwnCurrentUser(const OwnCurrentUser&) = delete;
    OwnCurrentUser& operator=(const OwnCurrentUser&) = delete;

    bool Own() const { return m_Own; }
    HKEY Key() const { return m_Key; }

private:
    std::string m_Name;
    HKEY m_Key = nullptr;
    bool m_Own = false;
};

OwnCurrentUser& Own()
{
    static OwnCurrentUser own;
    return own;
}

std::string Section()
{
    return std::string("HKEY_CURRENT_USER\\") + SETTINGS_KEY;
}

}  // namespace

bool TestSettingsKeyReady()
{
    return Own().Own();
}

void* TestSettingsOwnKey()
{
    return Own().Key();
}

void TestSettingsKeyEmptyAll()
{
    if (Own().Own())
        RegDeleteTreeA(Own().Key(), nullptr);
}

void TestSettingsKeyClear()
{
    if (Own().Own())
        RegDeleteTreeA(HKEY_CURRENT_USER, SETTINGS_KEY);
}

void TestSettingsKeyWrite(const std::string& text)
{
    if (!Own().Own())
        return;
    RegEditFile file;
    std::string error;
    if (!RegEditFile::Parse(text, Section(), &file, &error)) {
        ADD_FAILURE() << "settings text the registry cannot hold: " << error;
        return;
    }
    TestSettingsKeyClear();
    RegistryKey key;
    ASSERT_EQ(key.Create(SETTINGS_KEY), REGISTRY_OK);
    RegValue value;
    for (const std::string& name : file.Names(Section())) {
        file.Get(Section(), name, &value);
        EXPECT_EQ(key.SetValue(name, value.type, value.data.data(), static_cast<uint32_t>(value.data.size())),
                  REGISTRY_OK)
            << name;
    }
    EXPECT_EQ(key.Close(), REGISTRY_OK);
}

std::string TestSettingsKeyRead()
{
    HKEY key = nullptr;
    if (!Own().Own() || RegOpenKeyExA(HKEY_CURRENT_USER, SETTINGS_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return "";
    DWORD count = 0;
    DWORD longestName = 0;
    DWORD longestData = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longestName, &longestData,
                     nullptr, nullptr);
    RegEditFile file;
    std::vector<char> name(longestName + 1);
    std::vector<uint8_t> data(longestData);
    for (DWORD i = 0; i < count; ++i) {
        DWORD nameSize = static_cast<DWORD>(name.size());
        DWORD dataSize = static_cast<DWORD>(data.size());
        DWORD type = 0;
        if (RegEnumValueA(key, i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize) != ERROR_SUCCESS) {
            ADD_FAILURE() << "value " << i << " of the settings could not be read";
            continue;
        }
        file.Set(Section(), std::string(name.data(), nameSize),
                 RegValue{type, std::vector<uint8_t>(data.begin(), data.begin() + dataSize)});
    }
    RegCloseKey(key);
    return count == 0 ? "" : file.Serialize();
}
