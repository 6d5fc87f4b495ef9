// Settings password: Argon2id hashes through libsodium.
#include "station/password.h"

#include <sodium.h>

#include <cstring>

namespace {

constexpr const char* NO_PASSWORD = "Nada";

bool SodiumReady()
{
    // The static runs sodium_init once, at the first call; it gives 1 when the library is already
    // initialised, so only a negative result is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

bool PasswordIsSet(const std::string& stored)
{
    return !stored.empty() && stored != NO_PASSWORD;
}

bool PasswordIsHashed(const std::string& stored)
{
    return stored.rfind(crypto_pwhash_STRPREFIX, 0) == 0;
}

bool PasswordMatches(const std::string& stored, const std::string& entry)
{
    if (!PasswordIsSet(stored) || !SodiumReady())
        return false;
    if (PasswordIsHashed(stored)) {
        // The copy below needs room for a terminating zero, so the longest text taken is
        // crypto_pwhash_STRBYTES - 1 bytes.
        if (stored.size() >= crypto_pwhash_STRBYTES)
            return false;
        char hash[crypto_pwhash_STRBYTES] = {};
        std::memcpy(hash, stored.data(), stored.size());
        return crypto_pwhash_str_verify(hash, entry.data(), entry.size()) == 0;
    }
    // A plain text from the settings file: compare without an early exit on the first
    // differing byte.
    if (stored.size() != entry.size())
        return false;
    return sodium_memcmp(stored.data(), entry.data(), stored.size()) == 0;
}

std::string HashPassword(const std::string& password)
{
    // Returning the marker here leaves an empty result to mean failure alone.
    if (password.empty())
        return NO_PASSWORD;
    if (!SodiumReady())
        return {};
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return hash;
}

std::string PasswordForStorage(const std::string& stored)
{
    // Hashing a hash again would make the operator's password stop matching.
    if (!PasswordIsSet(stored) || PasswordIsHashed(stored))
        return stored;
    const std::string hash = HashPassword(stored);
    // When hashing fails the plain text is kept, since an empty value would count as no password
    // set.
    return hash.empty() ? stored : hash;
}
