// The settings password. "PassWord" holds a salted Argon2id hash (libsodium's
// crypto_pwhash_str); "Nada" or an empty text means no password. A plain text that an
// administrator wrote into the settings is still accepted and becomes a hash at the next save.
#pragma once

#include <string>

// True when `stored` asks for a password (it is neither "Nada" nor empty; exact comparison).
bool PasswordIsSet(const std::string& stored);

// Does `entry` match the stored password? Exact and case-sensitive; a plain-text stored value
// is compared in constant time. Always false when no password is set.
bool PasswordMatches(const std::string& stored, const std::string& entry);

// True when `stored` is a hash this code made.
bool PasswordIsHashed(const std::string& stored);

// The hash to store for a new password; "Nada" for an empty one; empty on failure.
std::string HashPassword(const std::string& password);

// What a save writes for `stored`: a plain text becomes its hash, everything else is kept.
std::string PasswordForStorage(const std::string& stored);
