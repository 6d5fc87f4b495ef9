// The registry binding against the Windows registry: every value type, sizes, a missing value, a
// buffer that is too small, a key created when missing. The registry API itself, called
// directly, is the oracle for what the binding writes and reads.
#include "platform/registry.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Setup and teardown delete this key with everything below it, so it must never name a key that
// holds real settings.
const std::string TEST_KEY = "Software\\Orbel Vistrel Tests\\Registry binding";

// Each test starts without the key and leaves none behind. The key is in the current user's hive,
// which can be written without administrator rights.
class RegistryWindowsTest : public ::testing::Test {
protected:
    // Clears what an interrupted run may have left. The result is ignored because the key is
    // normally absent.
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, TEST_KEY.c_str()); }
    void TearDown() override
    {
        // The handle is closed before the delete, since Windows keeps a deleted key until its last
        // handle is closed.
        key.Close();
        RegDeleteTreeA(HKEY_CURRENT_USER, TEST_KEY.c_str());
    }
    // Reads a value through the registry API, or returns the API's error.
    LONG Raw(const std::string& name, DWORD* type, std::vector<uint8_t>* data)
    {
        DWORD size = 0;
        // The first call has no buffer and only learns the size; the second fetches the bytes.
        // RRF_NOEXPAND keeps an expandable string as stored: without it %TEMP% would come back
        // replaced by a directory and the comparison of bytes would fail.
        LONG r = RegGetValueA(HKEY_CURRENT_USER, TEST_KEY.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, type,
                              nullptr, &size);
        if (r != ERROR_SUCCESS)
            return r;
        data->resize(size);
        return RegGetValueA(HKEY_CURRENT_USER, TEST_KEY.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, type,
                            data->data(), &size);
    }
    RegistryKey key;
};

TEST_F(RegistryWindowsTest, CreateMakesTheMissingKey)
{
    HKEY probe = nullptr;
    // Proves that the key is really absent, so that Create below has to make it and not just open
    // it.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, TEST_KEY.c_str(), 0, KEY_READ, &probe), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(key.IsOpen());
    ASSERT_EQ(key.Create(TEST_KEY), REGISTRY_OK);
    EXPECT_TRUE(key.IsOpen());
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, TEST_KEY.c_str(), 0, KEY_READ, &probe), ERROR_SUCCESS);
    RegCloseKey(probe);
    // Opening it again keeps what it holds.
    const uint32_t one = 1;
    ASSERT_EQ(key.SetValue("Kept", REG_DWORD, reinterpret_cast<const uint8_t*>(&one), 4), REGISTRY_OK);
    // The key is still open here, so this also covers calling Create twice without a Close
    // between.
    ASSERT_EQ(key.Create(TEST_KEY), REGISTRY_OK);
    uint32_t size = 0;
    // Type and data may both be null when only the size is wanted.
    EXPECT_EQ(key.QueryValue("Kept", nullptr, nullptr, &size), REGISTRY_OK);
    EXPECT_EQ(size, 4u);
}

// Each type goes in through the binding and comes back through both the binding and the API
// with its type, size and bytes.
TEST_F(RegistryWindowsTest, ValuesOfEachTypeRoundTrip)
{
    struct Case {
        const char* name;
        uint32_t type;
        std::vector<uint8_t> bytes;
    };
    const std::string path = "C:\\Orbel Vistrel\\stills";
    // Numbers are stored low byte first: the first is 0x12345678, the second 0xFFFFFFFB, which is
    // -5 as a signed value. Strings include their terminating zero in the size, hence the + 1, so
    // an empty text is one byte long while the last case has no bytes at all.
    const Case cases[] = {
        {"Number", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
        {"Negative", REG_DWORD, {0xFB, 0xFF, 0xFF, 0xFF}},
        {"Text", REG_SZ, std::vector<uint8_t>(path.c_str(), path.c_str() + path.size() + 1)},
        {"Empty text", REG_SZ, {0}},
        {"Expandable", REG_EXPAND_SZ, {'%', 'T', 'E', 'M', 'P', '%', 0}},
        {"Bytes", REG_BINARY, {0x00, 0xFF, 0x10, 0x00, 0x7F}},
        {"No bytes", REG_BINARY, {}},
    };
    ASSERT_EQ(key.Create(TEST_KEY), REGISTRY_OK);
    for (const Case& c : cases)
        ASSERT_EQ(key.SetValue(c.name, c.type, c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), REGISTRY_OK)
            << c.name;
    // Closing and reopening makes the second half read through a new handle, not the one that
    // wrote.
    ASSERT_EQ(key.Close(), REGISTRY_OK);
    EXPECT_FALSE(key.IsOpen());

    ASSERT_EQ(key.Create(TEST_KEY), REGISTRY_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD rawType = 0;
        std::vector<uint8_t> raw;
        ASSERT_EQ(Raw(c.name, &rawType, &raw), ERROR_SUCCESS);
        EXPECT_EQ(rawType, c.type);
        EXPECT_EQ(raw, c.bytes);

        // The 99 and the 0xEE filling are values that no case stores at these places, so a type
        // left unset or a byte written too far is noticed.
        uint32_t type = 99;
        std::vector<uint8_t> data(64, 0xEE);
        uint32_t size = static_cast<uint32_t>(data.size());
        ASSERT_EQ(key.QueryValue(c.name, &type, data.data(), &size), REGISTRY_OK);
        EXPECT_EQ(type, c.type);
        // A fatal check, because the two lines below use the size as a range and an index. The
        // longest value is 24 bytes, so data[size] stays within the 64.
        ASSERT_EQ(size, c.bytes.size());
        EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), data.begin()));
        EXPECT_EQ(data[size], 0xEE);  // nothing written past the value
    }
}

// A value written by another program (an administrator's regedit) reads back through the binding.
TEST_F(RegistryWindowsTest, ReadsWhatTheRegistryHolds)
{
    HKEY raw = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, TEST_KEY.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw, nullptr),
        ERROR_SUCCESS);
    const DWORD width = 376;
    RegSetValueExA(raw, "CropWidth", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&width), sizeof width);
    // Ten characters and the terminating zero make the 11 bytes; each doubled backslash is one
    // character.
    RegSetValueExA(raw, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>("D:\\Badges\\"), 11);
    RegCloseKey(raw);

    ASSERT_EQ(key.Create(TEST_KEY), REGISTRY_OK);
    uint32_t type = 0;
    uint32_t value = 0;
    // The size goes in as the room in the buffer and comes out as the bytes the value has, so it
    // is set again before the next query.
    uint32_t size = 4;
    ASSERT_EQ(key.QueryValue("CropWidth", &type, reinterpret_cast<uint8_t*>(&value), &size), REGISTRY_OK);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 376u);
    char text[32] = {};
    size = sizeof text;
    ASSERT_EQ(key.QueryValue("Path", &type, reinterpret_cast<uint8_t*>(text), &size), REGISTRY_OK);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 11u);
    EXPECT_STREQ(text, "D:\\Badges\\");
}

TEST_F(RegistryWindowsTest, MissingValueSmallBufferAndSizeQuery)
{
    ASSERT_EQ(key.Create(TEST_KEY), REGISTRY_OK);
    const char text[] = "a text of 21 bytes..";
    ASSERT_EQ(key.SetValue("Text", REG_SZ, reinterpret_cast<const uint8_t*>(text), sizeof text), REGISTRY_OK);

    uint8_t buffer[8];
    std::memset(buffer, 0x5A, sizeof buffer);
    uint32_t type = 0;
    uint32_t size = sizeof buffer;
    EXPECT_EQ(key.QueryValue("No such value", &type, buffer, &size), REGISTRY_NOT_FOUND);

    size = sizeof buffer;
    // The text needs 21 bytes with its terminating zero and the buffer has 8. The binding reports
    // this as an error of its own, apart from a missing value, so a caller can enlarge the buffer
    // and ask again.
    EXPECT_EQ(key.QueryValue("Text", &type, buffer, &size), REGISTRY_MORE_DATA);
    EXPECT_EQ(size, sizeof text);  // the size the value needs

    size = 0;
    // With no buffer a size of 0 is not "too small": the call succeeds and gives the type and the
    // size needed.
    EXPECT_EQ(key.QueryValue("Text", &type, nullptr, &size), REGISTRY_OK);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, sizeof text);

    // The size is required even when there is a buffer, as nothing else tells how much it holds.
    EXPECT_EQ(key.QueryValue("Text", &type, buffer, nullptr), REGISTRY_INVALID);
}

TEST_F(RegistryWindowsTest, ClosedKeyRefusesEverything)
{
    uint32_t size = 4;
    uint32_t value = 0;
    EXPECT_EQ(key.QueryValue("x", nullptr, reinterpret_cast<uint8_t*>(&value), &size), REGISTRY_INVALID);
    EXPECT_EQ(key.SetValue("x", REG_DWORD, reinterpret_cast<const uint8_t*>(&value), 4), REGISTRY_INVALID);
    // Closing a key that is not open succeeds, so TearDown can call Close whatever the test did.
    EXPECT_EQ(key.Close(), REGISTRY_OK);
    HKEY probe = nullptr;
    // The refused SetValue must not have created the key on the way.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, TEST_KEY.c_str(), 0, KEY_READ, &probe), ERROR_FILE_NOT_FOUND);
}

}  // namespace
