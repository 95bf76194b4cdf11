#pragma once
// A fresh folder under the temporary folder, removed with everything in it (hidden and
// read-only entries included) when the fixture goes out of scope.
#include <string>

namespace jex::test {

class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    // Ends with a backslash; empty when the folder could not be created.
    const std::string& path() const noexcept { return path_; }
    // path() + relative.
    std::string operator/(const std::string& relative) const { return path_ + relative; }
    // Creates a subfolder and returns its path without a trailing backslash.
    std::string MakeFolder(const std::string& relative) const;
    // Creates a file with these bytes and returns its path.
    std::string MakeFile(const std::string& relative, const std::string& bytes = {}) const;

private:
    std::string path_;
};

// Removes a folder and its whole content; clears read-only, hidden and system first.
void RemoveFolderTree(const std::string& folder);
void RemoveFolderTree(const std::wstring& folder);

}  // namespace jex::test
