// The settings key in the Windows registry.
#include "platform/registry.h"

#include <windows.h>

// Has no destructor, so the handle is released only through Close; m_Impl is set only once an open
// has succeeded.
struct RegistryKey::Impl {
    HKEY key = nullptr;
};

RegistryKey::RegistryKey() = default;

RegistryKey::~RegistryKey()
{
    Close();
}

long RegistryKey::Create(const std::string& subKey)
{
    Close();
    auto impl = std::make_unique<Impl>();
    DWORD disposition = 0;
    // On failure the new state is dropped and m_Impl stays null, as Close has already reset it.
    const LONG r = RegCreateKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, const_cast<char*>(""), REG_OPTION_NON_VOLATILE,
                                   KEY_ALL_ACCESS, nullptr, &impl->key, &disposition);
    if (r != ERROR_SUCCESS)
        return r;
    m_Impl = std::move(impl);
    return REGISTRY_OK;
}

long RegistryKey::OpenToRead(const std::string& subKey)
{
    Close();
    auto impl = std::make_unique<Impl>();
    // The handle carries no right to set values, so Windows itself refuses a later SetValue.
    const LONG r = RegOpenKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_QUERY_VALUE, &impl->key);
    if (r != ERROR_SUCCESS)
        return r == ERROR_FILE_NOT_FOUND ? REGISTRY_NOT_FOUND : r;
    m_Impl = std::move(impl);
    return REGISTRY_OK;
}

long RegistryKey::QueryValue(const std::string& name, uint32_t* type, uint8_t* data, uint32_t* size)
{
    if (!m_Impl || size == nullptr)
        return REGISTRY_INVALID;
    DWORD t = 0;
    // Goes in as the buffer's capacity and comes back as the value's size: a REG_DWORD read with
    // *size 2 returns 234 (REGISTRY_MORE_DATA) and leaves *size at 4.
    DWORD s = *size;
    const LONG r = RegQueryValueExA(m_Impl->key, name.c_str(), nullptr, &t, data, &s);
    if (type != nullptr)
        *type = t;
    *size = s;
    return r;
}

long RegistryKey::SetValue(const std::string& name, uint32_t type, const uint8_t* data, uint32_t size)
{
    if (!m_Impl)
        return REGISTRY_INVALID;
    return RegSetValueExA(m_Impl->key, name.c_str(), 0, type, data, size);
}

long RegistryKey::Close()
{
    if (!m_Impl)
        return REGISTRY_OK;
    const LONG r = RegCloseKey(m_Impl->key);
    // Reset even when RegCloseKey fails, so a second Close, such as the destructor's, returns
    // REGISTRY_OK without touching the handle.
    m_Impl.reset();
    return r;
}

bool RegistryKey::IsOpen() const
{
    return m_Impl != nullptr;
}

void SetRegistryFilePath(const std::string&)
{
}

std::string RegistryFilePath()
{
    // A fixed text, whatever SetRegistryFilePath was given.
    return "HKEY_CURRENT_USER";
}

void SetRegistryBeforeRenameHook(void (*)())
{
}
