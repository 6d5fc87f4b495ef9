// A fresh folder under the system's temporary folder (or of a `pattern` of mkdtemp's), removed with
// everything in it. The path is empty when the folder cannot be made. On Windows the path has
// forward slashes, as Qt gives paths, so tests compare it with Qt's paths as they are.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#ifdef _WIN32
#include <random>
#endif

// The whole of a file, byte for byte; empty when it cannot be read.
inline std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TempFolder {
public:
    TempFolder() : TempFolder((std::filesystem::temp_directory_path() / "vistrel-test-XXXXXX").generic_string()) {}
    explicit TempFolder(std::string pattern)
    {
#ifdef _WIN32
        // mkdtemp's way: random letters for the X's, until a folder of that name is made.
        static std::mt19937 random{std::random_device{}()};
        static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        const size_t x = pattern.find_last_not_of('X') + 1;
        for (int attempt = 0; attempt < 100 && m_Path.empty(); ++attempt) {
            for (size_t i = x; i < pattern.size(); ++i)
                pattern[i] = letters[random() % (sizeof letters - 1)];
            std::error_code error;
            if (std::filesystem::create_directory(pattern, error))
                m_Path = pattern;
        }
#else
        const char* made = mkdtemp(pattern.data());
        m_Path = made != nullptr ? made : "";
#endif
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    const std::string& Path() const
    {
        return m_Path;
    }
    std::string operator/(const std::string& name) const
    {
        return m_Path + "/" + name;
    }

private:
    std::string m_Path;
};
