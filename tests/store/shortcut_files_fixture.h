#pragma once
// A scratch folder with a target file and a target folder, for the tests of reading shortcuts,
// of the kinds of bookmarks and targets, and of the file system's short names.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/temp_folder.h"
#include "support/wide_text.h"

namespace jex::test {

inline const std::wstring Greek = L"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac";

inline std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

class ShortcutFiles : public testing::Test {
protected:
    TTempFolder temp_;
    const std::string file_ = temp_.MakeFile("target file.txt", "t");
    const std::string folder_ = temp_.MakeFolder("target folder");
    const std::wstring wideTemp_ = Widen(temp_.path());
};

}  // namespace jex::test
