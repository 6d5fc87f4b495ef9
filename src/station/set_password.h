// The administrator command that sets the settings password: the new password is read from
// standard input (never from the command line), without echo on a terminal, and its hash is
// written to "PassWord"; an empty entry writes "Nada" (no password).
#pragma once

#include <cstdio>

// Returns the process exit code: 0 done, 1 the entries differ or the key cannot be written.
int RunSetPassword(std::FILE* in, std::FILE* err);
