// Whole-file replacement on Windows: a temporary file written and flushed, then moved over the
// name with MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH), which returns only
// once the move is on the disk. Paths are UTF-8 and may use '/' or '\'. The temporary file stays
// open, shared for nothing but its move, until it is moved or removed: that open handle is its
// writer's lock, and a clean-up that cannot open a temporary file for itself leaves it alone.
// FileMode has no effect here: a new file takes its folder's permissions, which in the user's
// own folders are the user's alone; likewise the clean-ups remove only what the user may delete.
#include "platform/whole_file.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "whole_file_names.h"   // the folder's own, not exposed
#include "wide_text_windows.h"  // the folder's own, not exposed

namespace {

size_t LastSeparator(const std::string& path)
{
    return path.find_last_of("/\\");
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = LastSeparator(path);
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    const size_t slash = LastSeparator(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The nearest errno number for a Windows error, for callers that report strerror().
int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return EINVAL;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    default:
        return EIO;
    }
}

uint64_t SuffixSeed()
{
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    return static_cast<uint64_t>(counter.QuadPart) ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32);
}

bool WriteAll(HANDLE file, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr))
            return false;
        if (written == 0) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        done += written;
    }
    return true;
}

// Removes the temporary file `full` when it is a plain file that no writer holds open and, with
// `minAgeSeconds` >= 0, that was last written at least that long ago.
bool RemoveIfAbandoned(const std::wstring& full, const WIN32_FIND_DATAW& found, int minAgeSeconds)
{
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return false;
    if (minAgeSeconds >= 0) {
        FILETIME nowFile{};
        GetSystemTimeAsFileTime(&nowFile);
        auto ticks = [](const FILETIME& t) {
            return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
        };
        const uint64_t now = ticks(nowFile);
        const uint64_t written = ticks(found.ftLastWriteTime);
        if (now < written || (now - written) / 10000000u < static_cast<uint64_t>(minAgeSeconds))
            return false;
    }
    // Opened for deletion and shared with nobody: a live writer's handle makes this fail.
    const HANDLE file = CreateFileW(full.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    const bool removed = SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose) != 0;
    CloseHandle(file);
    return removed;
}

// Calls `each` with the full path and find data of every entry of `folder` whose name `matches`.
template <typename Matches, typename Each> void ForEachEntry(const std::string& folder, Matches matches, Each each)
{
    const std::wstring base = WideFromUtf8(folder.empty() ? std::string(".") : folder) + L"\\";
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((base + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (matches(Utf8FromWide(found.cFileName)))
            each(base + found.cFileName, found);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

bool ReplaceFileWhole(const std::string& path, std::string_view bytes, FileMode, int* errorNumber,
                      void (*beforeRename)())
{
    auto fail = [errorNumber](int number) {
        if (errorNumber != nullptr)
            *errorNumber = number;
        return false;
    };
    if (path.empty() || path.back() == '/' || path.back() == '\\')
        return fail(EINVAL);
    const std::wstring target = WideFromUtf8(path);
    std::wstring temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = WideFromUtf8(FolderOf(path) + "\\" + TempPrefix(BaseNameOf(path)) + TempSuffix(SuffixSeed()));
        // Shared only for deletion, which is what the move needs; nobody else reads or writes it.
        file = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return fail(ErrnoOf(GetLastError()));
    }
    if (file == INVALID_HANDLE_VALUE)
        return fail(EEXIST);

    DWORD failure = ERROR_SUCCESS;
    if (!WriteAll(file, bytes) || !FlushFileBuffers(file))
        failure = GetLastError();
    if (failure == ERROR_SUCCESS && beforeRename != nullptr)
        beforeRename();
    // Moved while still open, so no clean-up can take it in between. A link at the name is
    // itself replaced; what it pointed to is left as it was.
    if (failure == ERROR_SUCCESS &&
        !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        failure = GetLastError();
    CloseHandle(file);
    if (failure != ERROR_SUCCESS) {
        DeleteFileW(temp.c_str());
        return fail(ErrnoOf(failure));
    }
    return true;
}

int RemoveLeftoverTemporaries(const std::string& path)
{
    const std::string prefix = TempPrefix(BaseNameOf(path));
    int removed = 0;
    ForEachEntry(
        FolderOf(path), [&prefix](const std::string& name) { return IsTemporaryOf(name, prefix); },
        [&removed](const std::wstring& full, const WIN32_FIND_DATAW& found) {
            removed += RemoveIfAbandoned(full, found, -1) ? 1 : 0;
        });
    return removed;
}

int RemoveStaleTemporaries(const std::string& folder, int minAgeSeconds)
{
    int removed = 0;
    ForEachEntry(
        folder, [](const std::string& name) { return IsAnyTemporary(name); },
        [&removed, minAgeSeconds](const std::wstring& full, const WIN32_FIND_DATAW& found) {
            removed += RemoveIfAbandoned(full, found, std::max(minAgeSeconds, 0)) ? 1 : 0;
        });
    return removed;
}
