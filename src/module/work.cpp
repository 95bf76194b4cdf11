#include "module/work.h"

#include <optional>

#include "platform/com_server.h"
#include "platform/packed_dib.h"

namespace jex::work {

HINSTANCE ModuleInstance = nullptr;

std::wstring InstallFolder;
std::wstring BookmarksFolder;
bool OpenFolders = DefaultOpenFolders;
DWORD RecentFolders = DefaultRecentFolders;
std::wstring SavedEditText;
UINT_PTR RestoreTimerId = 0;

unique_hbitmap BookmarksBitmap;
unique_hbitmap CurrentBitmap;
unique_hbitmap AddBitmap;
unique_hbitmap RemoveBitmap;
unique_hbitmap BookmarksFolderBitmap;

namespace {

class CriticalSection {
public:
    CriticalSection() noexcept { InitializeCriticalSection(&section_); }
    ~CriticalSection() { DeleteCriticalSection(&section_); }
    CRITICAL_SECTION* get() noexcept { return &section_; }

private:
    CRITICAL_SECTION section_;
};

CriticalSection shellCallSection;

HBITMAP LoadMenuBitmap(const char* name) noexcept {
    // A DIB section made straight from the resource's bytes draws the same in a menu as a
    // loaded device bitmap, and costs a fraction of LoadImage's general path at start-up.
    const std::optional<TPackedDib> packed = FindPackedDib(ModuleInstance, name);
    if (!packed || !packed->IsPlainPalettedPicture())
        return static_cast<HBITMAP>(LoadImageA(ModuleInstance, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(nullptr, packed->Info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) CopyMemory(bits, packed->Bits, packed->BitsSize);
    return bitmap;
}

}  // namespace

void LoadMenuBitmaps() noexcept {
    BookmarksBitmap.reset(LoadMenuBitmap("B"));
    CurrentBitmap.reset(LoadMenuBitmap("CF"));
    AddBitmap.reset(LoadMenuBitmap("A"));
    RemoveBitmap.reset(LoadMenuBitmap("R"));
    BookmarksFolderBitmap.reset(LoadMenuBitmap("CG"));
}

void ReleaseMenuBitmaps() noexcept {
    BookmarksFolderBitmap.reset();
    RemoveBitmap.reset();
    AddBitmap.reset();
    CurrentBitmap.reset();
    BookmarksBitmap.reset();
}

bool CanUnloadNow() noexcept {
    // A pending restore timer would call into the freed module.
    return com_server::CanUnload() && RestoreTimerId == 0;
}

ShellCallLock::ShellCallLock() noexcept { EnterCriticalSection(shellCallSection.get()); }
ShellCallLock::~ShellCallLock() { LeaveCriticalSection(shellCallSection.get()); }

}  // namespace jex::work
