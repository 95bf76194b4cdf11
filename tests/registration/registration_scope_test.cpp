// DllInstall: "user" registers under the current user alone, no command line machine-wide.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

#include "platform/unique_handle.h"
#include "support/expected_registration.h"
#include "support/jex_module.h"
#include "support/scratch_registry.h"

using namespace jex;
using namespace jex::test;

namespace {

using TDllInstallFn = HRESULT(STDAPICALLTYPE*)(BOOL, PCWSTR);

// One way of calling DllInstall and the scope it must lead to. PerUser picks the roots where
// entries are expected, and with them the roots that must stay empty. Each case runs through every
// TEST_P below.
struct TScopeCase {
    const char* Name;
    const wchar_t* CommandLine;
    bool PerUser;
};

// GoogleTest finds this by argument type and shows the name in its messages instead of the raw
// bytes of the struct.
void PrintTo(const TScopeCase& scope, std::ostream* out) { *out << scope.Name; }

// The names become part of the test names, so they must be unique and free of spaces. "USER" shows
// that case does not matter; null and empty both mean machine-wide.
const TScopeCase ScopeCases[] = {
    {"user", L"user", true},
    {"UserInCapitals", L"USER", true},
    {"NoCommandLine", nullptr, false},
    {"EmptyCommandLine", L"", false},
};

class RegistrationScope : public testing::TestWithParam<TScopeCase> {
protected:
    void SetUp() override {
        // Loaded by bare name, so the system's search order decides which file it is. The path is
        // asked for below, because that is what registration must have written.
        module_.reset(LoadLibraryA("jex.dll"));
        ASSERT_TRUE(module_);
        install_ = reinterpret_cast<TDllInstallFn>(reinterpret_cast<void*>(GetProcAddress(module_.get(), "DllInstall")));
        ASSERT_NE(install_, nullptr);
        char path[MAX_PATH + 1] = "";
        GetModuleFileNameA(module_.get(), path, MAX_PATH);
        modulePath_ = path;
        ASSERT_TRUE(registry_.ok());
    }

    // Where the class and handler keys of each scope go.
    HKEY ClassesRoot(bool perUser) {
        // Call it after installing: the per-user key is opened on first use and may not exist
        // before. A failed open leaves a null handle, which the callers assert against, and the
        // next call tries again.
        if (!perUser) return registry_.root(HKEY_CLASSES_ROOT);
        if (!userClasses_)
            RegOpenKeyExA(registry_.root(HKEY_CURRENT_USER), "Software\\Classes", 0, KEY_READ, userClasses_.put());
        return userClasses_.get();
    }
    HKEY ApprovedRoot(bool perUser) {
        return registry_.root(perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE);
    }

    // Members are destroyed from the last to the first, so the opened key is closed and the module
    // unloaded before the scratch registry goes.
    TScratchRegistry registry_;
    unique_hmodule module_;
    // Points into the module and is valid only while module_ holds it.
    TDllInstallFn install_ = nullptr;
    std::string modulePath_;
    unique_hkey userClasses_;
};

TEST_P(RegistrationScope, WritesEveryEntryUnderItsOwnRootsOnly) {
    const TScopeCase& scope = GetParam();
    ASSERT_EQ(install_(TRUE, scope.CommandLine), S_OK);

    HKEY classes = ClassesRoot(scope.PerUser);
    ASSERT_NE(classes, nullptr);
    EXPECT_EQ(ReadText(classes, ClassKey), ClassTitle);
    EXPECT_EQ(ReadText(classes, ServerKey), RegisteredModulePath(modulePath_));
    EXPECT_EQ(ReadText(classes, ServerKey, "ThreadingModel"), ThreadingModel);
    for (const char* shellClass : ShellClasses)
        EXPECT_EQ(ReadText(classes, HandlerKey(shellClass)), ClassIdText) << shellClass;
    EXPECT_EQ(ReadText(ApprovedRoot(scope.PerUser), ApprovedKey, ClassIdText), ApprovedTitle);

    // The other scope's roots stay untouched.
    if (scope.PerUser) {
        // A per-user install must write the approved value under the current user as well, so the
        // machine root stays empty too.
        EXPECT_TRUE(KeyIsEmpty(registry_.root(HKEY_CLASSES_ROOT)));
        EXPECT_TRUE(KeyIsEmpty(registry_.root(HKEY_LOCAL_MACHINE)));
    } else {
        EXPECT_TRUE(KeyIsEmpty(registry_.root(HKEY_CURRENT_USER)));
    }
}

TEST_P(RegistrationScope, UninstallRemovesClassAndHandlersButKeepsApprovedValue) {
    const TScopeCase& scope = GetParam();
    ASSERT_EQ(install_(TRUE, scope.CommandLine), S_OK);
    // Uninstalling takes the same command line as installing; it selects the roots to clean.
    ASSERT_EQ(install_(FALSE, scope.CommandLine), S_OK);

    HKEY classes = ClassesRoot(scope.PerUser);
    ASSERT_NE(classes, nullptr);
    EXPECT_FALSE(KeyExists(classes, ClassKey));
    for (const char* shellClass : ShellClasses) {
        EXPECT_FALSE(KeyExists(classes, HandlerKey(shellClass))) << shellClass;
        // The shared parent of the handlers survives, as does the approved value below.
        EXPECT_TRUE(KeyExists(classes, HandlersKey(shellClass))) << shellClass;
    }
    EXPECT_EQ(ReadText(ApprovedRoot(scope.PerUser), ApprovedKey, ClassIdText), ApprovedTitle);
}

TEST_P(RegistrationScope, UninstallWithoutRegistrationSucceedsAndWritesNothing) {
    ASSERT_EQ(install_(FALSE, GetParam().CommandLine), S_OK);
    // Empty roots show that uninstalling does not create the keys it looks for.
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        EXPECT_TRUE(KeyIsEmpty(registry_.root(root)));
}

TEST_P(RegistrationScope, ARefusedClassesRootReturnsItsCauseAndWritesNothing) {
    const TScopeCase& scope = GetParam();
    // Per-user classes lie below HKEY_CURRENT_USER, so refusing that root refuses them.
    const HKEY refusedRoot = scope.PerUser ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT;
    const TReadOnlyRoot refusing(registry_.root(refusedRoot));
    ASSERT_NE(refusing.get(), nullptr);
    // Declared after the root it uses, so it is destroyed first and never refers to a closed key.
    const TPredefinedKeyOverride refused(refusedRoot, refusing.get());
    ASSERT_TRUE(refused.active());

    EXPECT_EQ(install_(TRUE, scope.CommandLine), RefusedBelowAVolatileKey);
    EXPECT_EQ(install_(FALSE, scope.CommandLine), S_OK) << "unregistration passes over what it cannot reach";
    EXPECT_TRUE(KeyIsEmpty(refusing.get()));
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        if (root == refusedRoot) continue;
        // In the machine-wide cases this covers HKEY_LOCAL_MACHINE: once the classes are refused,
        // the approved value is not written either.
        EXPECT_TRUE(KeyIsEmpty(registry_.root(root)));
    }
}

INSTANTIATE_TEST_SUITE_P(CommandLines, RegistrationScope, testing::ValuesIn(ScopeCases),
                         [](const testing::TestParamInfo<TScopeCase>& info) { return std::string(info.param.Name); });

TEST(RegistrationScopeArgument, UnknownCommandLineIsRejectedAndWritesNothing) {
    TScratchRegistry registry;
    ASSERT_TRUE(registry.ok());
    unique_hmodule module(LoadLibraryA("jex.dll"));
    ASSERT_TRUE(module);
    auto install = reinterpret_cast<TDllInstallFn>(reinterpret_cast<void*>(GetProcAddress(module.get(), "DllInstall")));
    ASSERT_NE(install, nullptr);
    // "users" and " user" show that the whole text is compared, with neither a longer word nor a
    // leading space let through. Both directions refuse them.
    for (const wchar_t* commandLine : {L"machine", L"users", L" user"}) {
        EXPECT_EQ(install(TRUE, commandLine), E_INVALIDARG);
        EXPECT_EQ(install(FALSE, commandLine), E_INVALIDARG);
    }
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        EXPECT_TRUE(KeyIsEmpty(registry.root(root)));
}

}  // namespace
