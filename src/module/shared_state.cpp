#include "module/shared_state.h"

#include <optional>

#include "platform/packed_dib.h"

namespace jex::shared {

HINSTANCE ModuleInstance = nullptr;

std::wstring InstallFolder;
std::wstring BookmarksFolder;
bool OpenFolders = DefaultOpenFolders;
DWORD RecentFolders = DefaultRecentFolders;

unique_hbitmap BookmarksBitmap;
unique_hbitmap CurrentBitmap;
unique_hbitmap AddBitmap;
unique_hbitmap RemoveBitmap;
unique_hbitmap BookmarksFolderBitmap;

namespace {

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

}  // namespace jex::shared
