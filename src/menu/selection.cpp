#include "menu/selection.h"

#include <shellapi.h>

#include "platform/com_ptr.h"
#include "platform/window_class_name.h"

namespace jex {
namespace {

HRESULT CaptureDroppedFiles(IDataObject* dataObject, char (&pathBuffer)[PathBufferSize]) {
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium = {};
    const HRESULT hr = dataObject->GetData(&format, &medium);
    if (FAILED(hr)) return hr;
    // A medium of another kind would be read as a drop list. An empty list counts as one
    // item with an empty path, which names nothing.
    const auto drop = medium.tymed == TYMED_HGLOBAL ? static_cast<HDROP>(medium.hGlobal) : nullptr;
    const UINT count = drop ? DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0) : 0;
    pathBuffer[0] = '\0';
    if (count > 0) DragQueryFileA(drop, 0, pathBuffer, PathBufferSize);
    ReleaseStgMedium(&medium);
    if (pathBuffer[0] == '\0') return E_INVALIDARG;
    work::SelectedPath = pathBuffer;
    // An unreadable item gives INVALID_FILE_ATTRIBUTES, whose directory bit is set.
    const DWORD attributes = GetFileAttributesA(work::SelectedPath.c_str());
    work::SelectionKind = (attributes & FILE_ATTRIBUTE_DIRECTORY) && count == 1 ? skFolder : skFile;
    return S_OK;
}

HRESULT CaptureFolderBackground(PCIDLIST_ABSOLUTE pidlFolder, char (&pathBuffer)[PathBufferSize]) {
    // A virtual folder has no file-system path; the cleared buffer then gives an empty path.
    pathBuffer[0] = '\0';
    SHGetPathFromIDListA(pidlFolder, pathBuffer);
    work::SelectedPath = pathBuffer;
    work::SelectionKind = WindowClassName(GetActiveWindow()).Is("Progman") ? skDesktop : skBackground;
    return S_OK;
}

}  // namespace

HRESULT CaptureSelection(PCIDLIST_ABSOLUTE pidlFolder, IDataObject* dataObject, char (&pathBuffer)[PathBufferSize]) {
    work::SelectionKind = skNone;
    work::SelectedPath.clear();
    if (dataObject) return CaptureDroppedFiles(dataObject, pathBuffer);
    if (pidlFolder) return CaptureFolderBackground(pidlFolder, pathBuffer);
    return E_INVALIDARG;
}

}  // namespace jex
