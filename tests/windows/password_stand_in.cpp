// The settings password without its hash, for the Windows check only: libsodium is not built for
// mingw-w64 there. A stored value is kept exactly as it is; "Nada" or empty means none.
#include "station/password.h"

bool PasswordIsSet(const std::string& stored)
{
    return !stored.empty() && stored != "Nada";
}

bool PasswordMatches(const std::string& stored, const std::string& entry)
{
    return PasswordIsSet(stored) && stored == entry;
}

bool PasswordIsHashed(const std::string&)
{
    return false;
}

std::string HashPassword(const std::string& password)
{
    return password.empty() ? "Nada" : password;
}

std::string PasswordForStorage(const std::string& stored)
{
    return stored;
}
