// Replacing a file whole or not at all: the new contents go to a temporary file in the same
// folder, are flushed and synced, and the temporary file is then renamed over the name. A
// symbolic link at the name is itself replaced (its target is never opened), and a failed write
// (a full disk, a size limit) leaves the old file as it was. Used for stills and for the
// settings file.
#pragma once

#include <string>
#include <string_view>

// How the new file's permissions are set.
enum class FileMode {
    UserUmask,  // read/write for everyone, less the process's umask (like any new document)
    OwnerOnly,  // read/write for the owner only, whatever the umask
};

// Replaces `path` with `bytes`. False (with errno's number in *errorNumber when given) when the
// file could not be written completely; then no temporary file is left behind and the old file,
// if any, is untouched. `beforeRename`, when given, runs after the temporary file is written and
// synced, just before the rename (tests end the process there).
bool ReplaceFileWhole(const std::string& path, std::string_view bytes, FileMode mode, int* errorNumber = nullptr,
                      void (*beforeRename)() = nullptr);

// Removes the temporary files that an interrupted ReplaceFileWhole of `path` left in its folder
// (a crash or a kill between creating and renaming them). A temporary file still being written by
// a live process is locked by it and kept. Returns how many were removed.
int RemoveLeftoverTemporaries(const std::string& path);

// Removes the temporary files of ReplaceFileWhole ("<name>.tmp-" and six letters or digits) that
// an interrupted replacement of any file in `folder` left behind: only this user's regular files,
// unchanged for at least `minAgeSeconds` and not locked by a live writer. Returns how many were
// removed.
int RemoveStaleTemporaries(const std::string& folder, int minAgeSeconds);
