// The detector module's loader on Windows: the module and the model are taken from a folder only
// while no other account may change them or add files beside them. A fresh folder of the test's
// own holds a copy of the real module and a stand-in model; then everyone is given the right to
// write the folder, or the module itself, and the loader must refuse and say which and why.
#include <windows.h>

#include <aclapi.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "framing_assistant/face_detector.h"
#include "platform/wide_text_windows.h"

namespace {

// Sets `path`'s access list to these entries alone, inherited by what is made inside.
bool SetAccess(const std::string& path, std::initializer_list<std::pair<const wchar_t*, DWORD>> entries)
{
    std::vector<EXPLICIT_ACCESSW> access;
    for (const auto& [who, rights] : entries) {
        EXPLICIT_ACCESSW a{};
        a.grfAccessPermissions = rights;
        a.grfAccessMode = SET_ACCESS;
        a.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
        a.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
        a.Trustee.ptstrName = const_cast<wchar_t*>(who);
        access.push_back(a);
    }
    PACL acl = nullptr;
    if (SetEntriesInAclW(static_cast<ULONG>(access.size()), access.data(), nullptr, &acl) != ERROR_SUCCESS)
        return false;
    const std::wstring wide = WideFromUtf8(path);
    const bool ok = SetNamedSecurityInfoW(const_cast<wchar_t*>(wide.c_str()), SE_FILE_OBJECT,
                                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                          nullptr, acl, nullptr) == ERROR_SUCCESS;
    LocalFree(acl);
    return ok;
}

// A new folder under the temporary folder that only the test's own user may change (the
// temporary folder itself lets everyone add files), removed with its files at the end.
class ScratchFolder {
public:
    ScratchFolder()
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // (Wine gives its processes small ids that come again: the tick count makes the name new.)
        m_Path = Utf8FromWide(temp) + "vistrel-framing-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(GetTickCount64());
        made = CreateDirectoryW(WideFromUtf8(m_Path).c_str(), nullptr) &&
               SetAccess(m_Path, {{L"CURRENT_USER", GENERIC_ALL}, {L"EVERYONE", GENERIC_READ | GENERIC_EXECUTE}});
    }
    bool made = false;
    // A loaded module cannot be deleted while the process runs: its folder goes in the next run.
    ~ScratchFolder() { Remove(m_Path); }
    static void RemoveEarlierOnes()
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        WIN32_FIND_DATAW found;
        const HANDLE find = FindFirstFileW((std::wstring(temp) + L"vistrel-framing-*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            return;
        do
            Remove(Utf8FromWide(temp) + Utf8FromWide(found.cFileName));
        while (FindNextFileW(find, &found));
        FindClose(find);
    }
    const std::string& Path() const { return m_Path; }
    std::string File(const char* name) const { return m_Path + "\\" + name; }

private:
    static void Remove(const std::string& folder)
    {
        for (const char* name : {FACE_DETECTOR_MODULE_NAME, LANDMARK_MODEL_NAME})
            DeleteFileW(WideFromUtf8(folder + "\\" + name).c_str());
        RemoveDirectoryW(WideFromUtf8(folder).c_str());
    }

    std::string m_Path;
};

// Adds an entry that lets everyone write `path` to its access list.
bool LetEveryoneWrite(const std::string& path)
{
    const std::wstring wide = WideFromUtf8(path);
    PACL old = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return false;
    wchar_t everyone[] = L"EVERYONE";
    EXPLICIT_ACCESSW access{};
    access.grfAccessPermissions = GENERIC_ALL;
    access.grfAccessMode = GRANT_ACCESS;
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    access.Trustee.ptstrName = everyone;
    PACL changed = nullptr;
    bool ok = SetEntriesInAclW(1, &access, old, &changed) == ERROR_SUCCESS &&
              SetNamedSecurityInfoW(const_cast<wchar_t*>(wide.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, changed, nullptr) == ERROR_SUCCESS;
    LocalFree(changed);
    LocalFree(descriptor);
    return ok;
}

TEST(FramingLoaderOnWindows, TakesTheStationsOwnFolderAndRefusesOneOthersMayChange)
{
    ScratchFolder::RemoveEarlierOnes();
    // The station's own folder (here the test program's) holds the real module and model.
    std::string why;
    EXPECT_NE(LoadFaceDetector(DefaultFaceDetectorModule(), DefaultLandmarkModel(), &why), nullptr) << why;

    struct Case {
        const char* what;
        bool folder;  // everyone may write the folder; else only the module
    };
    for (const Case& c : {Case{"the folder", true}, Case{"the module", false}}) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        ASSERT_TRUE(scratch.made);
        const std::string module = scratch.File(FACE_DETECTOR_MODULE_NAME);
        const std::string model = scratch.File(LANDMARK_MODEL_NAME);
        ASSERT_TRUE(CopyFileW(WideFromUtf8(DefaultFaceDetectorModule()).c_str(), WideFromUtf8(module).c_str(), FALSE));
        HANDLE file = CreateFileW(WideFromUtf8(model).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, "not a model", 11, &written, nullptr);
        CloseHandle(file);

        // Trusted as made: the module loads, and only the stand-in model stops it.
        why.clear();
        EXPECT_EQ(LoadFaceDetector(module, model, &why), nullptr);
        EXPECT_NE(why.find("the face landmark model " + model + " cannot be read"), std::string::npos) << why;

        const std::string opened = c.folder ? scratch.Path() : module;
        ASSERT_TRUE(LetEveryoneWrite(opened));
        why.clear();
        EXPECT_EQ(LoadFaceDetector(module, model, &why), nullptr);
        EXPECT_NE(why.find("the face detector module " + module + " is refused: " + opened + " can be changed by"),
                  std::string::npos)
            << why;
    }
}

}  // namespace
