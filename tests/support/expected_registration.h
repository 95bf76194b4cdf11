#pragma once
// What a registration must write, from the shell's side: the keys and values every registration
// test checks, written here and not taken from the module's code. The class id is the build's
// one fact (class_id.h).
// The installer's round trip checks the same table: tests/CMakeLists.txt turns each one-line
// constant below into a shell variable of the same name (build/expected-registration.sh).
#include <string>

#include "class_id.h"

namespace jex::test {

inline constexpr const char* ShellClasses[] = {"*", "Directory", "Directory\\Background", "Folder", "Drive", "Network"};
inline constexpr char HandlersSubkey[] = "shellex\\ContextMenuHandlers";
inline constexpr char HandlerName[] = "Jex";
inline constexpr char ServerSubkey[] = "InprocServer32";
inline constexpr char ApprovedKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

// The default value of the class key, the server's ThreadingModel value, the approved value's data.
inline constexpr char ClassTitle[] = "Jex";
inline constexpr char ThreadingModel[] = "Apartment";
inline constexpr char ApprovedTitle[] = "Jex Menu Shell Extension";

inline const std::string ClassKey = std::string("CLSID\\") + ClassIdText;
inline const std::string ServerKey = ClassKey + "\\" + ServerSubkey;

inline std::string HandlersKey(const char* shellClass) { return std::string(shellClass) + "\\" + HandlersSubkey; }
// Its default value is the class id.
inline std::string HandlerKey(const char* shellClass) { return HandlersKey(shellClass) + "\\" + HandlerName; }

}  // namespace jex::test
