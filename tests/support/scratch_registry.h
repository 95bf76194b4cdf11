#pragma once
// Registry fixtures: a scratch key removed with its subtree, redirection of a predefined key
// (HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER) of this process onto another key,
// and reading a key tree back.
#include <windows.h>

#include <map>
#include <ostream>
#include <string>

#include "platform/unique_handle.h"

namespace jex::test {

// A new key under HKEY_CURRENT_USER\Software\JexTests, deleted with everything below it.
class TScratchKey {
public:
    explicit TScratchKey(DWORD options = REG_OPTION_NON_VOLATILE);
    ~TScratchKey();
    TScratchKey(const TScratchKey&) = delete;
    TScratchKey& operator=(const TScratchKey&) = delete;

    HKEY get() const noexcept { return key_.get(); }
    // Relative to HKEY_CURRENT_USER.
    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
    unique_hkey key_;
};

// While it lives, the process's predefined key reads and writes target instead.
class TPredefinedKeyOverride {
public:
    TPredefinedKeyOverride(HKEY predefined, HKEY target);
    ~TPredefinedKeyOverride();
    TPredefinedKeyOverride(const TPredefinedKeyOverride&) = delete;
    TPredefinedKeyOverride& operator=(const TPredefinedKeyOverride&) = delete;

    bool active() const noexcept { return active_; }

private:
    HKEY predefined_;
    bool active_;
};

// A scratch key for each of HKEY_CLASSES_ROOT, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, with
// the process's predefined keys redirected onto them while it lives: registration code writes
// there instead of into the prefix's real registry.
class TScratchRegistry {
public:
    TScratchRegistry();
    TScratchRegistry(const TScratchRegistry&) = delete;
    TScratchRegistry& operator=(const TScratchRegistry&) = delete;

    bool ok() const noexcept;
    // The scratch key standing in for a predefined key.
    HKEY root(HKEY predefined) const noexcept;

private:
    TScratchKey scratch_;
    unique_hkey classesRoot_, currentUser_, localMachine_;
    // Declared last: the redirections end before the scratch keys are deleted.
    TPredefinedKeyOverride classesOverride_, userOverride_, machineOverride_;
};

// A key below writable that the registry refuses to create subkeys under. Windows refuses
// for want of KEY_CREATE_SUB_KEY on the handle; Wine does not look at the parent handle's
// access, but refuses a non-volatile key below a volatile one (ERROR_CHILD_MUST_BE_VOLATILE).
class TReadOnlyRoot {
public:
    explicit TReadOnlyRoot(HKEY writable);
    HKEY get() const noexcept { return key_.get(); }

private:
    unique_hkey key_;
};

// What Wine answers for a non-volatile key created below a volatile one, a TReadOnlyRoot's.
constexpr HRESULT RefusedBelowAVolatileKey = HRESULT_FROM_WIN32(ERROR_CHILD_MUST_BE_VOLATILE);

struct TRegistryValue {
    DWORD Type = REG_NONE;
    std::string Data;  // the stored bytes, terminating NULs included
    bool operator==(const TRegistryValue&) const = default;
};

// Every key and value below root: keys map to themselves with type REG_NONE
// ("Key" -> {}), values to "Key|Name" (an empty name is the default value).
using TRegistryTree = std::map<std::string, TRegistryValue>;
TRegistryTree ReadRegistryTree(HKEY root);

// For failures: a value as its type and text (REG_SZ "Jex").
void PrintTo(const TRegistryValue& value, std::ostream* out);

// One value, or nothing when the key or value is missing.
bool ReadRegistryValue(HKEY root, const std::string& key, const std::string& name, TRegistryValue& value);
bool KeyExists(HKEY root, const std::string& key);
// No subkeys and no values.
bool KeyIsEmpty(HKEY key);
// The text of a string value without its NUL; empty when missing.
std::string ReadText(HKEY root, const std::string& key, const std::string& name = "");
// Creates the key and sets a value of any type from raw bytes.
bool WriteRegistryValue(HKEY root, const std::string& key, const std::string& name, DWORD type, const std::string& data);
// A REG_SZ as stored by RegSetValueExA with the text's length plus one.
TRegistryValue SzValue(const std::string& text);

}  // namespace jex::test
