// "Open Folders" and "Recent Folders" of HKCU\SOFTWARE\Jex, read at the module's load.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "module/shared_state.h"
#include "sources/section_settings.h"
#include "store/install_folder.h"
#include "support/scratch_registry.h"

namespace jex::test {
namespace {

struct TValue {
    DWORD Type;
    std::string Bytes;
};

TValue Dword(DWORD value) { return {REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value)}; }
TValue Text(const std::string& text) { return {REG_SZ, text + '\0'}; }

struct TSettingsCase {
    const char* Name;
    std::optional<TValue> OpenFolders;
    std::optional<TValue> RecentFolders;
    bool ExpectedOpen;
    DWORD ExpectedRecent;
};

const TSettingsCase settingsCases[] = {
    {"neither value: both sections on, ten recent folders", {}, {}, true, 10},
    {"both zero: both off", Dword(0), Dword(0), false, 0},
    {"open folders 1, recent folders 3", Dword(1), Dword(3), true, 3},
    {"any value but zero turns the open folders on", Dword(7), {}, true, 10},
    {"more recent folders than a menu lists", {}, Dword(100000), true, MostRecentFolders},
    {"texts are not numbers: the defaults", Text("0"), Text("3"), true, 10},
    {"a QWORD is not a DWORD: the defaults", TValue{REG_QWORD, std::string(8, '\0')}, TValue{REG_QWORD, std::string(8, '\0')}, true, 10},
    {"a DWORD of two bytes: the default", TValue{REG_DWORD, std::string(2, '\0')}, {}, true, 10},
};

TEST(FolderSectionSettings, AreReadWithDefaultsForMissingOrMistypedValues) {
    for (const TSettingsCase& c : settingsCases) {
        SCOPED_TRACE(c.Name);
        TScratchKey user;
        const TPredefinedKeyOverride redirect(HKEY_CURRENT_USER, user.get());
        ASSERT_TRUE(redirect.active());
        for (const auto& [name, value] : {std::pair{"Open Folders", c.OpenFolders}, std::pair{"Recent Folders", c.RecentFolders}}) {
            if (value) {
                ASSERT_TRUE(WriteRegistryValue(user.get(), "SOFTWARE\\Jex", name, value->Type, value->Bytes));
            }
        }
        // What an earlier load read must not stay.
        shared::OpenFolders = !c.ExpectedOpen;
        shared::RecentFolders = c.ExpectedRecent + 1;

        LoadFolderSectionSettings(OpenSettingsKey().get());

        EXPECT_EQ(shared::OpenFolders, c.ExpectedOpen);
        EXPECT_EQ(shared::RecentFolders, c.ExpectedRecent);
        ForgetFolderSectionSettings();
    }
}

}  // namespace
}  // namespace jex::test
