// The administrator command that sets the settings password: the new password is read from
// standard input (never from the command line), without echo on a terminal, and its hash is
// written to "PassWord". A terminal asks twice. An empty line removes the password ("Nada"), but
// only when it comes twice: the end of standard input is no answer and changes nothing.
#pragma once

#include <cstdio>

// The exit code when standard input gave no usable answer (it ended before a whole line, the
// two entries differ, an entry is too long): sysexits' EX_DATAERR. Nothing is changed.
constexpr int SET_PASSWORD_NO_ANSWER = 65;

// Returns the process exit code: 0 done, SET_PASSWORD_NO_ANSWER, or 1 when the password could not
// be hashed or the key cannot be written.
int RunSetPassword(std::FILE* in, std::FILE* err);
