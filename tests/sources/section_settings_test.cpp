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
    DWORD type;
    std::string bytes;
};

TValue Dword(DWORD value) { return {REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value)}; }
TValue Text(const std::string& text) { return {REG_SZ, text + '\0'}; }

struct TSettingsCase {
    const char* name;
    std::optional<TValue> openFolders;
    std::optional<TValue> recentFolders;
    bool expectedOpen;
    DWORD expectedRecent;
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
        SCOPED_TRACE(c.name);
        TScratchKey user;
        const TPredefinedKeyOverride redirect(HKEY_CURRENT_USER, user.get());
        ASSERT_TRUE(redirect.active());
        for (const auto& [name, value] : {std::pair{"Open Folders", c.openFolders}, std::pair{"Recent Folders", c.recentFolders}}) {
            if (value) {
                ASSERT_TRUE(WriteRegistryValue(user.get(), "SOFTWARE\\Jex", name, value->type, value->bytes));
            }
        }
        // What an earlier load read must not stay.
        shared::OpenFolders = !c.expectedOpen;
        shared::RecentFolders = c.expectedRecent + 1;

        LoadFolderSectionSettings(OpenSettingsKey().get());

        EXPECT_EQ(shared::OpenFolders, c.expectedOpen);
        EXPECT_EQ(shared::RecentFolders, c.expectedRecent);
        ForgetFolderSectionSettings();
    }
}

}  // namespace
}  // namespace jex::test
