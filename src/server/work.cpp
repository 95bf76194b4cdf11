#include "server/work.h"

#include "platform/com_server.h"
#include "server/context_menu_factory.h"
#include "store/bookmark_list.h"
#include "store/install_folder.h"
#include "store/shortcut_cache.h"
#include "store/target_check.h"

namespace jex::work {

HINSTANCE ModuleInstance = nullptr;

std::wstring InstallFolder;
std::wstring BookmarksFolder;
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
INIT_ONCE startUpOnce = INIT_ONCE_STATIC_INIT;
bool started = false;

ULONGLONG RowBytes(const BITMAPINFOHEADER& header) noexcept {
    return (ULONGLONG(header.biWidth) * header.biBitCount + 31) / 32 * 4;
}

// The pixel bytes of a packed DIB resource (header, colour table, rows), or null when the
// resource is not one of the plain uncompressed kind the module carries.
const BYTE* PackedDibBits(const BITMAPINFOHEADER* header, DWORD size) noexcept {
    if (size < sizeof(BITMAPINFOHEADER) || header->biSize < sizeof(BITMAPINFOHEADER)) return nullptr;
    if (header->biCompression != BI_RGB || header->biPlanes != 1 || header->biWidth <= 0 || header->biHeight <= 0)
        return nullptr;
    if (header->biBitCount != 1 && header->biBitCount != 4 && header->biBitCount != 8) return nullptr;
    const DWORD colours = header->biClrUsed ? header->biClrUsed : 1u << header->biBitCount;
    if (colours > 1u << header->biBitCount) return nullptr;
    const ULONGLONG offset = ULONGLONG(header->biSize) + colours * sizeof(RGBQUAD);
    if (offset + RowBytes(*header) * ULONGLONG(header->biHeight) > size) return nullptr;
    return reinterpret_cast<const BYTE*>(header) + offset;
}

HBITMAP LoadMenuBitmap(const char* name) noexcept {
    // A DIB section made straight from the resource's bytes draws the same in a menu as a
    // loaded device bitmap, and costs a fraction of LoadImage's general path at start-up.
    const HRSRC found = FindResourceA(ModuleInstance, name, RT_BITMAP);
    const HGLOBAL loaded = found ? LoadResource(ModuleInstance, found) : nullptr;
    const auto* header = static_cast<const BITMAPINFOHEADER*>(loaded ? LockResource(loaded) : nullptr);
    const BYTE* pixels = header ? PackedDibBits(header, SizeofResource(ModuleInstance, found)) : nullptr;
    if (!pixels) return static_cast<HBITMAP>(LoadImageA(ModuleInstance, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) CopyMemory(bits, pixels, SIZE_T(RowBytes(*header) * ULONGLONG(header->biHeight)));
    return bitmap;
}

BOOL CALLBACK RunStartUp(PINIT_ONCE, PVOID, PVOID*) noexcept {
    // Set first, so that shutdown also undoes a start-up that stopped half-way.
    started = true;
    try {
        CreateContextMenuFactory();
        LoadInstallFolder();
        BookmarksBitmap.reset(LoadMenuBitmap("B"));
        CurrentBitmap.reset(LoadMenuBitmap("CF"));
        AddBitmap.reset(LoadMenuBitmap("A"));
        RemoveBitmap.reset(LoadMenuBitmap("R"));
        BookmarksFolderBitmap.reset(LoadMenuBitmap("CG"));
    } catch (...) {
        // Out of memory at start-up: the module stays loadable and serves nothing.
    }
    return TRUE;
}

}  // namespace

void StartUp() noexcept { InitOnceExecuteOnce(&startUpOnce, RunStartUp, nullptr, nullptr); }

void ShutDown() noexcept {
    if (!started) return;
    started = false;
    BookmarksFolderBitmap.reset();
    RemoveBitmap.reset();
    AddBitmap.reset();
    CurrentBitmap.reset();
    BookmarksBitmap.reset();
    SavedEditText.clear();
    ForgetShortcutReadings();
    ForgetLastBookmarkList();
    ForgetUnresponsiveRoots();
    BookmarksFolder.clear();
    InstallFolder.clear();
    DestroyContextMenuFactory();
}

bool CanUnloadNow() noexcept {
    // A pending restore timer would call into the freed module.
    return com_server::CanUnload() && RestoreTimerId == 0;
}

ShellCallLock::ShellCallLock() noexcept { EnterCriticalSection(shellCallSection.get()); }
ShellCallLock::~ShellCallLock() { LeaveCriticalSection(shellCallSection.get()); }

}  // namespace jex::work
