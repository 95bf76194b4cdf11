#include "menu/selection.h"

#include <shellapi.h>

#include <cstring>

#include "platform/item_list.h"
#include "platform/recent_answers.h"
#include "platform/unique_handle.h"
#include "platform/wide_text.h"
#include "platform/window_class_name.h"

namespace jex {
namespace {

// The number of names in a list of Char that the block's bytes hold whole: names each ended
// by a NUL, the list by an empty name. 0 when the block ends before that.
template <typename Char>
UINT CountWholeNames(const BYTE* list, SIZE_T bytes) {
    UINT count = 0;
    bool inName = false;
    for (SIZE_T at = 0; at + sizeof(Char) <= bytes; at += sizeof(Char)) {
        Char c;
        std::memcpy(&c, list + at, sizeof c);
        if (c != Char{}) {
            inName = true;
        } else if (inName) {
            ++count;
            inName = false;
        } else {
            return count;
        }
    }
    return 0;
}

// The system reads a drop list wherever its header points, past the end of the block and
// as far as it finds no terminator: a list from another program is read only when its
// header and every name lie inside the block.
UINT CountSoundDropNames(HGLOBAL global) {
    const SIZE_T size = global ? GlobalSize(global) : 0;
    if (size < sizeof(DROPFILES)) return 0;
    const auto* block = static_cast<const BYTE*>(GlobalLock(global));
    if (!block) return 0;
    DROPFILES header;
    std::memcpy(&header, block, sizeof header);
    UINT count = 0;
    if (header.pFiles >= sizeof(DROPFILES) && header.pFiles < size) {
        const BYTE* list = block + header.pFiles;
        const SIZE_T bytes = size - header.pFiles;
        count = header.fWide ? CountWholeNames<wchar_t>(list, bytes) : CountWholeNames<char>(list, bytes);
    }
    GlobalUnlock(global);
    return count;
}

// The first name of a sound drop list, whole.
std::wstring FirstDroppedName(HDROP drop) {
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    if (length == 0) return {};
    std::wstring path(length, L'\0');
    if (DragQueryFileW(drop, 0, path.data(), length + 1) != length) return {};
    return path;
}

HRESULT CaptureDroppedFiles(IDataObject* dataObject, TMenuState& state) {
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    std::wstring path;
    UINT count = 0;
    {
        unique_stg_medium medium;
        const HRESULT hr = dataObject->GetData(&format, medium.put());
        if (FAILED(hr)) return hr;
        // A medium of another kind would be read as a drop list. An empty list names nothing.
        if (medium.get().tymed == TYMED_HGLOBAL) count = CountSoundDropNames(medium.get().hGlobal);
        if (count > 0) path = FirstDroppedName(static_cast<HDROP>(medium.get().hGlobal));
    }
    if (path.empty()) return E_INVALIDARG;
    // An unreadable item gives INVALID_FILE_ATTRIBUTES, whose directory bit is set.
    const DWORD attributes = GetFileAttributesW(LongPathForm(path).c_str());
    state.SelectedPath = std::move(path);
    state.SelectionKind = (attributes & FILE_ATTRIBUTE_DIRECTORY) && count == 1 ? skFolder : skFile;
    return S_OK;
}

// A folder's item list names it by its items' names, so the same list gives the same path;
// the shell's answer costs a walk through its folders, and a host asks again at every
// right-click in the same window.
TRecentAnswers<std::wstring> folderPaths(5000);

std::wstring PathOfFolder(PCIDLIST_ABSOLUTE pidlFolder) {
    return folderPaths.Get(ItemListKey(pidlFolder), [&] {
        // A virtual folder has none and gives an empty one.
        return FileSystemPathOf(pidlFolder);
    });
}

HRESULT CaptureFolderBackground(PCIDLIST_ABSOLUTE pidlFolder, TMenuState& state) {
    state.SelectedPath = PathOfFolder(pidlFolder);
    state.SelectionKind = TWindowClassName(GetActiveWindow()).Is("Progman") ? skDesktop : skBackground;
    return S_OK;
}

}  // namespace

HRESULT CaptureSelection(PCIDLIST_ABSOLUTE pidlFolder, IDataObject* dataObject, TMenuState& state) {
    state.DiscardMenu();
    state.SelectionKind = skNone;
    state.SelectedPath.clear();
    if (dataObject) return CaptureDroppedFiles(dataObject, state);
    if (pidlFolder) return CaptureFolderBackground(pidlFolder, state);
    return E_INVALIDARG;
}

}  // namespace jex
