/*
 * Gives tests throwaway registry keys, redirects the process's predefined keys onto them, and
 * reads trees and values back for comparison. TScratchRegistry creates three subkeys of one
 * scratch key and hands each to an override. Destruction runs in reverse, so the predefined keys
 * are restored before the scratch key's destructor deletes its path through HKEY_CURRENT_USER.
 * Setup failures do not throw: they surface as inactive overrides and a false ok().
 */
#include "scratch_registry.h"

#include <cstdio>
#include <vector>

namespace jex::test {
namespace {

constexpr char TestsRoot[] = "Software\\JexTests";

// Walks depth first, with prefix as the path from the root. A value N of key A\B is stored as
// "A\B|N", and a value of the root itself as "|N". Items that cannot be read are skipped.
void ReadTreeInto(HKEY key, const std::string& prefix, TRegistryTree& tree) {
    DWORD subkeys = 0, maxSubkey = 0, values = 0, maxName = 0, maxData = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, &maxSubkey, nullptr, &values, &maxName, &maxData,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return;
    // The reported maximum leaves out the terminating NUL, which the enumeration call needs room
    // for.
    std::vector<char> name(maxName + 2);
    std::vector<BYTE> data(maxData + 1);
    for (DWORD i = 0; i < values; ++i) {
        // Both sizes are in-out: each call replaces them with the lengths it read, so they must be
        // set to the full capacity again for the next value.
        DWORD nameSize = static_cast<DWORD>(name.size());
        DWORD dataSize = static_cast<DWORD>(data.size());
        DWORD type = 0;
        if (RegEnumValueA(key, i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize) != ERROR_SUCCESS)
            continue;
        tree[prefix + "|" + std::string(name.data(), nameSize)] = {type, std::string(data.begin(), data.begin() + dataSize)};
    }
    std::vector<char> subkey(maxSubkey + 2);
    for (DWORD i = 0; i < subkeys; ++i) {
        DWORD size = static_cast<DWORD>(subkey.size());
        if (RegEnumKeyExA(key, i, subkey.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
        const std::string child = prefix.empty() ? std::string(subkey.data(), size) : prefix + "\\" + std::string(subkey.data(), size);
        // Entered before the key is opened, so a subkey that refuses KEY_READ is still listed.
        tree[child] = {};
        unique_hkey childKey;
        if (RegOpenKeyExA(key, std::string(subkey.data(), size).c_str(), 0, KEY_READ, childKey.put()) == ERROR_SUCCESS)
            ReadTreeInto(childKey.get(), child, tree);
    }
}

const char* TypeName(DWORD type) {
    switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    default: return nullptr;
    }
}

// Quoted, with NULs and bytes outside printable ASCII escaped (backslashes kept as they are:
// the values are mostly paths).
void PrintQuoted(const std::string& bytes, std::ostream& out) {
    out << '"';
    // Unsigned, so that byte 0xE9 prints as \xE9 and is not sign-extended to eight hex digits.
    for (unsigned char c : bytes) {
        if (c == 0) {
            out << "\\0";
        } else if (c < 0x20 || c > 0x7E) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", c);
            out << escaped;
        } else {
            out << c;
        }
    }
    out << '"';
}

}  // namespace

void PrintTo(const TRegistryValue& value, std::ostream* out) {
    if (const char* name = TypeName(value.Type)) *out << name;
    else *out << "type " << value.Type;
    const bool text = value.Type == REG_SZ || value.Type == REG_EXPAND_SZ;
    // Only one NUL is dropped: "Jex" stored with two NULs prints as "Jex\0", which keeps the
    // surplus one visible.
    if (text && !value.Data.empty() && value.Data.back() == '\0') {
        *out << ' ';
        PrintQuoted(value.Data.substr(0, value.Data.size() - 1), *out);
    } else if (value.Type != REG_NONE || !value.Data.empty()) {
        *out << ' ';
        PrintQuoted(value.Data, *out);
        if (text) *out << " (no terminating NUL)";
    }
}

TScratchKey::TScratchKey(DWORD options) {
    static unsigned counter = 0;
    // The process id separates concurrent test processes and the counter separates keys within
    // one, as in 4242-2. Ids are reused, so the deletion that follows clears what an earlier
    // process may have left.
    path_ = std::string(TestsRoot) + "\\" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
    // The parent is always non-volatile, so a volatile scratch key can sit below it.
    unique_hkey parent;
    RegCreateKeyExA(HKEY_CURRENT_USER, TestsRoot, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                    parent.put(), nullptr);
    RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, options, KEY_ALL_ACCESS, nullptr, key_.put(), nullptr);
}

TScratchKey::~TScratchKey() {
    // Closed first, because a deleted key lingers until its last handle is closed.
    key_.reset();
    RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, path_.c_str());
    // Removed only once no other test's scratch key is left below it.
    RegDeleteKeyA(HKEY_CURRENT_USER, TestsRoot);
}

// RegOverridePredefKey takes a null target as a request to restore the default mapping. A target
// that could not be created is therefore ruled out first, or active_ would be true without a
// redirection.
TPredefinedKeyOverride::TPredefinedKeyOverride(HKEY predefined, HKEY target)
    : predefined_(predefined), active_(target && RegOverridePredefKey(predefined, target) == ERROR_SUCCESS) {}

TPredefinedKeyOverride::~TPredefinedKeyOverride() {
    // This restores the system's own mapping, not an earlier override, so overrides of the same
    // key do not nest.
    if (active_) RegOverridePredefKey(predefined_, nullptr);
}

namespace {

unique_hkey CreateSubkey(HKEY parent, const char* name) {
    unique_hkey key;
    RegCreateKeyExA(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
    return key;
}

}  // namespace

// Members initialise in declaration order: all three subkeys exist before the first redirection.
// Once userOverride_ is active, scratch_.path() no longer resolves through HKEY_CURRENT_USER, so
// use root() instead.
TScratchRegistry::TScratchRegistry()
    : classesRoot_(CreateSubkey(scratch_.get(), "HKCR")),
      currentUser_(CreateSubkey(scratch_.get(), "HKCU")),
      localMachine_(CreateSubkey(scratch_.get(), "HKLM")),
      classesOverride_(HKEY_CLASSES_ROOT, classesRoot_.get()),
      userOverride_(HKEY_CURRENT_USER, currentUser_.get()),
      machineOverride_(HKEY_LOCAL_MACHINE, localMachine_.get()) {}

// Check this before running code that writes to the registry: without an active override, its
// writes reach the real key.
bool TScratchRegistry::ok() const noexcept {
    return classesOverride_.active() && userOverride_.active() && machineOverride_.active();
}

HKEY TScratchRegistry::root(HKEY predefined) const noexcept {
    if (predefined == HKEY_CLASSES_ROOT) return classesRoot_.get();
    if (predefined == HKEY_CURRENT_USER) return currentUser_.get();
    if (predefined == HKEY_LOCAL_MACHINE) return localMachine_.get();
    return nullptr;
}

TReadOnlyRoot::TReadOnlyRoot(HKEY writable) {
    // If "refusing" already exists it is merely opened and the volatile option is ignored.
    RegCreateKeyExA(writable, "refusing", 0, nullptr, REG_OPTION_VOLATILE, KEY_READ, nullptr, key_.put(), nullptr);
}

// The root gets no entry of its own, so an empty root and an unreadable one both give an empty
// map.
TRegistryTree ReadRegistryTree(HKEY root) {
    TRegistryTree tree;
    ReadTreeInto(root, "", tree);
    return tree;
}

bool ReadRegistryValue(HKEY root, const std::string& key, const std::string& name, TRegistryValue& value) {
    unique_hkey opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, opened.put()) != ERROR_SUCCESS) return false;
    DWORD size = 0;
    if (RegQueryValueExA(opened.get(), name.c_str(), nullptr, &value.Type, nullptr, &size) != ERROR_SUCCESS) return false;
    // The spare byte keeps the pointer non-null for a value without data; only size bytes are
    // copied out.
    std::vector<BYTE> data(size + 1);
    if (RegQueryValueExA(opened.get(), name.c_str(), nullptr, &value.Type, data.data(), &size) != ERROR_SUCCESS) return false;
    value.Data.assign(data.begin(), data.begin() + size);
    return true;
}

bool KeyExists(HKEY root, const std::string& key) {
    unique_hkey opened;
    return RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, opened.put()) == ERROR_SUCCESS;
}

bool KeyIsEmpty(HKEY key) {
    DWORD subkeys = 1, values = 1;
    return RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS &&
           subkeys == 0 && values == 0;
}

std::string ReadText(HKEY root, const std::string& key, const std::string& name) {
    TRegistryValue value;
    if (!ReadRegistryValue(root, key, name, value)) return {};
    // Without a NUL, find gives npos and the whole data is returned. The type is not checked, so a
    // REG_MULTI_SZ yields its first string.
    const size_t end = value.Data.find('\0');
    return value.Data.substr(0, end);
}

// The bytes are stored as given, so a string type needs its NUL in data, as SzValue supplies it.
bool WriteRegistryValue(HKEY root, const std::string& key, const std::string& name, DWORD type, const std::string& data) {
    unique_hkey opened;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, opened.put(),
                        nullptr) != ERROR_SUCCESS)
        return false;
    return RegSetValueExA(opened.get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

TRegistryValue SzValue(const std::string& text) { return {REG_SZ, text + std::string(1, '\0')}; }

}  // namespace jex::test
