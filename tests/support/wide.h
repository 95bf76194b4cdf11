#pragma once
// The tests name paths in the ANSI code page; the module works in UTF-16.
#include <string>

#include "platform/wide_text.h"

namespace jex::test {

inline std::wstring Wide(const std::string& ansi) { return WidenAnsi(ansi); }
// The ANSI form of a text, "?" where the code page lacks a character.
std::string Narrow(const std::wstring& wide);

}  // namespace jex::test
