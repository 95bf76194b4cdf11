// DllRegisterServer and DllUnregisterServer of the built module, writing into scratch keys that
// stand in for HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER; the registry state
// they leave is compared as a whole with the expected table.
#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/expected_registration.h"
#include "support/jex_module.h"
#include "support/scratch_registry.h"
#include "support/temp_folder.h"
#include "support/wide_text.h"

using namespace jex;
using namespace jex::test;

namespace {

// EXPECT_PRED_FORMAT2(SameTree, actual, expected): on failure, only the entries that differ.
testing::AssertionResult SameTree(const char* actualText, const char* expectedText, const TRegistryTree& actual,
                                  const TRegistryTree& expected) {
    if (actual == expected) return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << actualText << " (" << actual.size() << " entries) differs from " << expectedText << " (" << expected.size()
            << "):";
    const auto describe = [](const TRegistryValue& value) {
        if (value == TRegistryValue{}) return std::string("a key");
        std::ostringstream text;
        PrintTo(value, &text);
        return text.str();
    };
    for (const auto& [name, value] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end()) failure << "\n    missing:    " << name << " (" << describe(value) << ")";
        else if (found->second != value)
            failure << "\n    different:  " << name << " is " << describe(found->second) << ", expected "
                    << describe(value);
    }
    for (const auto& [name, value] : actual)
        if (!expected.contains(name)) failure << "\n    unexpected: " << name << " (" << describe(value) << ")";
    return failure;
}

// The approved key and every key above it.
std::vector<std::string> ApprovedKeyAndParents() {
    std::vector<std::string> keys;
    const std::string key = ApprovedKey;
    for (size_t end = key.find('\\'); end != std::string::npos; end = key.find('\\', end + 1))
        keys.push_back(key.substr(0, end));
    keys.push_back(key);
    return keys;
}

// The shell classes with their "shellex" and "ContextMenuHandlers" keys, as unregistration leaves them.
TRegistryTree HandlerParents() {
    TRegistryTree tree;
    tree["Directory"] = {};
    for (const char* shellClass : ShellClasses) {
        tree[shellClass] = {};
        tree[std::string(shellClass) + "\\shellex"] = {};
        tree[std::string(shellClass) + "\\shellex|"] = SzValue("");
        tree[HandlersKey(shellClass)] = {};
        tree[HandlersKey(shellClass) + "|"] = SzValue("");
    }
    return tree;
}

TRegistryTree RegisteredClassesRoot(const std::string& modulePath) {
    TRegistryTree tree = HandlerParents();
    tree["CLSID"] = {};
    tree[ClassKey] = {};
    tree[ClassKey + "|"] = SzValue(ClassTitle);
    tree[ServerKey] = {};
    tree[ServerKey + "|"] = SzValue(modulePath);
    tree[ServerKey + "|ThreadingModel"] = SzValue(ThreadingModel);
    for (const char* shellClass : ShellClasses) {
        tree[HandlerKey(shellClass)] = {};
        tree[HandlerKey(shellClass) + "|"] = SzValue(ClassIdText);
    }
    return tree;
}

TRegistryTree ApprovedMachineTree() {
    TRegistryTree tree;
    for (const std::string& key : ApprovedKeyAndParents()) tree[key] = {};
    tree[std::string(ApprovedKey) + "|" + ClassIdText] = SzValue(ApprovedTitle);
    return tree;
}

class Registration : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(registry_.ok()) << "RegOverridePredefKey";
        ASSERT_TRUE(module_.loaded());
    }

    HKEY ClassesRoot() const { return registry_.root(HKEY_CLASSES_ROOT); }
    HKEY LocalMachine() const { return registry_.root(HKEY_LOCAL_MACHINE); }
    HKEY CurrentUser() const { return registry_.root(HKEY_CURRENT_USER); }

    TScratchRegistry registry_;
    TJexModule module_;
};

TEST_F(Registration, WritesExactlyTheEntriesOfBothTables) {
    ASSERT_EQ(module_.RegisterServer(), S_OK);
    EXPECT_PRED_FORMAT2(SameTree, ReadRegistryTree(ClassesRoot()), RegisteredClassesRoot(RegisteredModulePath()));
    EXPECT_PRED_FORMAT2(SameTree, ReadRegistryTree(LocalMachine()), ApprovedMachineTree());
    EXPECT_TRUE(KeyIsEmpty(CurrentUser()));
}

TEST_F(Registration, RegisteringTwiceLeavesTheStateOfRegisteringOnce) {
    ASSERT_EQ(module_.RegisterServer(), S_OK);
    const TRegistryTree classes = ReadRegistryTree(ClassesRoot());
    const TRegistryTree machine = ReadRegistryTree(LocalMachine());
    ASSERT_EQ(module_.RegisterServer(), S_OK);
    EXPECT_PRED_FORMAT2(SameTree, ReadRegistryTree(ClassesRoot()), classes);
    EXPECT_PRED_FORMAT2(SameTree, ReadRegistryTree(LocalMachine()), machine);
}

TEST_F(Registration, ReplacesEarlierDefaultsAndKeepsOtherHandlers) {
    ASSERT_TRUE(WriteRegistryValue(ClassesRoot(), "*\\shellex", "", REG_SZ, std::string("old\0", 4)));
    ASSERT_TRUE(WriteRegistryValue(ClassesRoot(), HandlersKey("Folder"), "", REG_SZ, std::string("{other}\0", 8)));
    ASSERT_TRUE(WriteRegistryValue(ClassesRoot(), HandlersKey("Folder") + "\\Other", "", REG_SZ, std::string("{other}\0", 8)));
    ASSERT_EQ(module_.RegisterServer(), S_OK);

    TRegistryTree expected = RegisteredClassesRoot(RegisteredModulePath());
    expected[HandlersKey("Folder") + "\\Other"] = {};
    expected[HandlersKey("Folder") + "\\Other|"] = SzValue("{other}");
    EXPECT_PRED_FORMAT2(SameTree, ReadRegistryTree(ClassesRoot()), expected);
}

TEST_F(Registration, UnregisteringANeverRegisteredModuleSucceedsAndChangesNothing) {
    EXPECT_EQ(module_.UnregisterServer(), S_OK);
    EXPECT_TRUE(KeyIsEmpty(ClassesRoot()));
    EXPECT_TRUE(KeyIsEmpty(LocalMachine()));
    EXPECT_TRUE(KeyIsEmpty(CurrentUser()));
}

TEST_F(Registration, UnregisteringRemovesTheClassAndHandlerKeysOnly) {
    ASSERT_EQ(module_.RegisterServer(), S_OK);
    ASSERT_EQ(module_.UnregisterServer(), S_OK);
    TRegistryTree expected = HandlerParents();
    expected["CLSID"] = {};
    EXPECT_PRED_FORMAT2(SameTree, ReadRegistryTree(ClassesRoot()), expected);
    EXPECT_PRED_FORMAT2(SameTree, ReadRegistryTree(LocalMachine()), ApprovedMachineTree()) << "the approved value stays";
}

TEST_F(Registration, UnregisteringKeepsAClassKeyThatHasOtherSubkeys) {
    ASSERT_EQ(module_.RegisterServer(), S_OK);
    ASSERT_TRUE(WriteRegistryValue(ClassesRoot(), ClassKey + "\\Implemented Categories", "", REG_SZ, std::string(1, '\0')));
    EXPECT_EQ(module_.UnregisterServer(), S_OK);
    EXPECT_FALSE(KeyExists(ClassesRoot(), ServerKey));
    EXPECT_TRUE(KeyExists(ClassesRoot(), ClassKey)) << "a key with subkeys is not removed";
    for (const char* shellClass : ShellClasses) EXPECT_FALSE(KeyExists(ClassesRoot(), HandlerKey(shellClass)));
}

TEST_F(Registration, WithoutWriteAccessToTheClassesRootFailsAndWritesNothing) {
    const TReadOnlyRoot refusing(ClassesRoot());
    ASSERT_NE(refusing.get(), nullptr);
    const TPredefinedKeyOverride classes(HKEY_CLASSES_ROOT, refusing.get());
    ASSERT_TRUE(classes.active());
    EXPECT_EQ(module_.RegisterServer(), RefusedBelowAVolatileKey);
    EXPECT_TRUE(KeyIsEmpty(refusing.get()));
    EXPECT_TRUE(KeyIsEmpty(LocalMachine()));
}

TEST_F(Registration, FailingToWriteTheApprovedValueFailsAfterTheClassesRoot) {
    const TReadOnlyRoot refusing(LocalMachine());
    ASSERT_NE(refusing.get(), nullptr);
    const TPredefinedKeyOverride machine(HKEY_LOCAL_MACHINE, refusing.get());
    ASSERT_TRUE(machine.active());
    EXPECT_EQ(module_.RegisterServer(), RefusedBelowAVolatileKey);
    EXPECT_PRED_FORMAT2(SameTree, ReadRegistryTree(ClassesRoot()), RegisteredClassesRoot(RegisteredModulePath()));
    EXPECT_TRUE(KeyIsEmpty(refusing.get()));
}

TEST_F(Registration, ThroughADeletedClassesRootFailsWithThatCause) {
    unique_hkey deleted;
    ASSERT_EQ(RegCreateKeyExA(ClassesRoot(), "deleted", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              deleted.put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyA(ClassesRoot(), "deleted"), ERROR_SUCCESS);
    const TPredefinedKeyOverride classes(HKEY_CLASSES_ROOT, deleted.get());
    ASSERT_TRUE(classes.active());
    EXPECT_EQ(module_.RegisterServer(), HRESULT_FROM_WIN32(ERROR_KEY_DELETED));
    EXPECT_TRUE(KeyIsEmpty(ClassesRoot()));
    EXPECT_TRUE(KeyIsEmpty(LocalMachine()));
}

// A shell class whose key is already there as a volatile key: its "shellex" is refused.
struct TRefusedShellClassCase {
    const char* Name;
    size_t ShellClass;  // in ShellClasses
};

void PrintTo(const TRefusedShellClassCase& c, std::ostream* out) { *out << c.Name; }

// The registered tree without the entries of the shell classes from `first` on.
TRegistryTree WithoutShellClassesFrom(TRegistryTree tree, size_t first) {
    for (size_t i = first; i < std::size(ShellClasses); ++i) {
        const std::string shellClass = ShellClasses[i];
        std::erase_if(tree, [&](const auto& entry) {
            return entry.first == shellClass || entry.first.starts_with(shellClass + "\\shellex");
        });
    }
    return tree;
}

class RegistrationRefusedAtAShellClass : public Registration,
                                         public testing::WithParamInterface<TRefusedShellClassCase> {};

TEST_P(RegistrationRefusedAtAShellClass, StopsThereKeepsWhatCameBeforeAndReturnsTheCause) {
    const char* refusedClass = ShellClasses[GetParam().ShellClass];
    unique_hkey refused;
    ASSERT_EQ(RegCreateKeyExA(ClassesRoot(), refusedClass, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              refused.put(), nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(module_.RegisterServer(), RefusedBelowAVolatileKey);

    TRegistryTree expected = WithoutShellClassesFrom(RegisteredClassesRoot(RegisteredModulePath()), GetParam().ShellClass);
    expected[refusedClass] = {};
    EXPECT_PRED_FORMAT2(SameTree, ReadRegistryTree(ClassesRoot()), expected);
    EXPECT_TRUE(KeyIsEmpty(LocalMachine())) << "nothing after the refused key";
}

const TRefusedShellClassCase RefusedShellClassCases[] = {
    {"First", 0},
    {"Folder", 3},
    {"Last", std::size(ShellClasses) - 1},
};

INSTANTIATE_TEST_SUITE_P(ShellClasses, RegistrationRefusedAtAShellClass, testing::ValuesIn(RefusedShellClassCases),
                         [](const testing::TestParamInfo<TRefusedShellClassCase>& info) {
                             return std::string(info.param.Name);
                         });

// The server key names the module's whole path: one longer than the ANSI path buffer is
// refused, not written cut short.
TEST(RegistrationFromALongPath, FailsAndWritesNothing) {
    const TTempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    std::wstring folder = Widen(temp.path()) + L"long";
    ASSERT_TRUE(CreateDirectoryW(Verbatim(folder).c_str(), nullptr));
    while (folder.size() < MAX_PATH) {
        folder += L"\\" + std::wstring(40, L'x');
        ASSERT_TRUE(CreateDirectoryW(Verbatim(folder).c_str(), nullptr));
    }
    const std::wstring modulePath = Verbatim(folder + L"\\jex.dll");
    ASSERT_TRUE(CopyFileW(Widen(BuiltModulePath()).c_str(), modulePath.c_str(), FALSE));
    const TScratchRegistry registry;
    ASSERT_TRUE(registry.ok());
    const TJexModule copy(modulePath);
    ASSERT_TRUE(copy.loaded());
    EXPECT_EQ(copy.RegisterServer(), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
        EXPECT_TRUE(KeyIsEmpty(registry.root(root)));
}

// A copy of the module in a folder of the given name, registered from there.
struct TModuleFolderCase {
    const char* Name;
    const char* Folder;
    bool ShortForm;
};

void PrintTo(const TModuleFolderCase& c, std::ostream* out) { *out << c.Name; }

class RegistrationFromFolder : public testing::TestWithParam<TModuleFolderCase> {};

TEST_P(RegistrationFromFolder, WritesTheShortPathWhenTheLongOneHasASpace) {
    const TTempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string folder = temp.MakeFolder(GetParam().Folder);
    const std::string modulePath = folder + "\\jex.dll";
    ASSERT_TRUE(CopyFileA(BuiltModulePath().c_str(), modulePath.c_str(), FALSE));
    char shortPath[MAX_PATH + 1] = "";
    ASSERT_GT(GetShortPathNameA(modulePath.c_str(), shortPath, MAX_PATH), 0u);
    {
        const TScratchRegistry registry;
        ASSERT_TRUE(registry.ok());
        const TJexModule copy(modulePath);
        ASSERT_TRUE(copy.loaded());
        ASSERT_EQ(copy.RegisterServer(), S_OK);
        const std::string registered = ReadText(registry.root(HKEY_CLASSES_ROOT), ServerKey);
        if (GetParam().ShortForm) {
            EXPECT_EQ(registered, shortPath);
            EXPECT_EQ(registered.find(' '), std::string::npos);
        } else {
            EXPECT_EQ(registered, modulePath);
        }
    }
}

const TModuleFolderCase ModuleFolderCases[] = {
    {"WithSpace", "Program Files", true},
    {"WithoutSpace", "ProgramFiles", false},
};

INSTANTIATE_TEST_SUITE_P(Folders, RegistrationFromFolder, testing::ValuesIn(ModuleFolderCases),
                         [](const testing::TestParamInfo<TModuleFolderCase>& info) { return std::string(info.param.Name); });

}  // namespace
