// Help texts of bookmarks whose names and targets reach MAX_PATH, written into buffers that
// end at an inaccessible page and start after a canary: any write past cchMax faults at once,
// any write before the buffer breaks the canary. (MinGW has no address sanitizer.)
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/unique_handle.h"
#include "support/bookmark_files.h"
#include "support/bookmark_install.h"
#include "support/driven_context_menu.h"
#include "support/jex_module.h"
#include "support/wide_text.h"

namespace jex::test {
namespace {

constexpr unsigned char Canary = 0xCD;

// `bytes` of writable memory that end where a PAGE_NOACCESS page begins.
class TGuardedBuffer {
public:
    explicit TGuardedBuffer(size_t bytes) : bytes_(bytes) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page_ = info.dwPageSize;
        pages_ = (bytes + page_ - 1) / page_ + 1;
        base_ = static_cast<unsigned char*>(VirtualAlloc(nullptr, pages_ * page_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old = 0;
        if (base_) VirtualProtect(base_ + (pages_ - 1) * page_, page_, PAGE_NOACCESS, &old);
        Reset();
    }
    ~TGuardedBuffer() {
        if (base_) VirtualFree(base_, 0, MEM_RELEASE);
    }
    TGuardedBuffer(const TGuardedBuffer&) = delete;
    TGuardedBuffer& operator=(const TGuardedBuffer&) = delete;

    char* data() const noexcept { return reinterpret_cast<char*>(base_ + (pages_ - 1) * page_ - bytes_); }
    void Reset() const {
        if (base_) std::memset(base_, Canary, (pages_ - 1) * page_);
    }
    bool CanaryIntact() const {
        for (auto* p = base_; p < reinterpret_cast<unsigned char*>(data()); ++p)
            if (*p != Canary) return false;
        return true;
    }

private:
    size_t bytes_;
    size_t page_ = 0;
    size_t pages_ = 0;
    unsigned char* base_ = nullptr;
};

TEST(CommandStringBounds, MaximumLengthPathsStayInsideTheBuffer) {
    TInstallFolderRedirect redirect;
    TBookmarkInstall install;
    TTempFolder targets;
    ASSERT_TRUE(redirect.active() && install.ready());
    ASSERT_TRUE(redirect.Set(install.installFolder()));
    const std::string folder = install.bookmarksFolder();

    // A file target of exactly MAX_PATH - 1 characters, in a folder near the 248 limit.
    std::string deep = targets.path() + "d";
    while (deep.size() < 240) {
        deep.push_back('\\');
        deep.append(std::min<size_t>(30, 240 - deep.size()), 'd');
    }
    for (size_t at = targets.path().size(); at != std::string::npos; at = deep.find('\\', at + 1))
        CreateDirectoryA(deep.substr(0, at).c_str(), nullptr);
    ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr));
    const std::string file = deep + "\\" + std::string(MAX_PATH - 2 - deep.size(), 'f');
    ASSERT_EQ(file.size(), size_t{MAX_PATH - 1});
    ASSERT_TRUE(WriteFileBytes(file, "x"));
    // Names as long as a full path of MAX_PATH allows, and as long as the file system allows
    // (the module reads them through their literal paths).
    const size_t longest = MAX_PATH - 1 - folder.size() - 4;
    ASSERT_TRUE(MakeShellLink(file, folder + std::string(longest, 'a') + ".lnk"));
    ASSERT_TRUE(MakeShellLink(deep, folder + std::string(longest - 1, 'b') + ".lnk"));
    ASSERT_TRUE(WriteInternetShortcut(folder + std::string(longest, 'c') + ".url", "http://example.com/" + std::string(2000, 'u')));
    ASSERT_TRUE(MakeShellLink(Widen(file), Widen(folder) + std::wstring(251, L'd') + L".lnk"));
    ASSERT_TRUE(WriteFileBytes(Widen(folder) + std::wstring(251, L'e') + L".url", "[InternetShortcut]\r\nURL=http://a/\r\n\r\n"));

    TJexModule module;
    ASSERT_TRUE(module.loaded());
    const com_ptr<IClassFactory> factory = ContextMenuFactoryOf(module);
    TDrivenContextMenu menu(factory.get());
    ASSERT_TRUE(SUCCEEDED(menu.InitializeOnBackground(deep)));
    const unique_hmenu host(CreatePopupMenu());
    const HRESULT built = menu.Query(host.get());
    ASSERT_TRUE(SUCCEEDED(built));
    const UINT offsets = HRESULT_CODE(built);
    // The five bookmarks, the separator and the Remove item of the bookmarked folder.
    ASSERT_EQ(offsets, 5u + 2);

    for (const UINT type : {UINT{GCS_HELPTEXTA}, UINT{GCS_HELPTEXTW}, UINT{GCS_VERBA}, UINT{GCS_VERBW}, UINT{GCS_VALIDATEA}}) {
        const bool wide = type & GCS_UNICODE;
        for (const UINT count : {1u, 2u, 7u, 64u, UINT{MAX_PATH}, 4096u}) {
            TGuardedBuffer buffer(count * (wide ? 2 : 1));
            for (UINT offset = 0; offset < offsets + 2; ++offset) {
                buffer.Reset();
                menu.CommandString(offset, type, buffer.data(), count);
                EXPECT_TRUE(buffer.CanaryIntact()) << "type " << type << ", count " << count << ", offset " << offset;
            }
        }
    }
}

}  // namespace
}  // namespace jex::test
