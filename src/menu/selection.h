#pragma once
#include <windows.h>
#include <shlobj.h>

#include "server/work.h"

namespace jex {

// IShellExtInit::Initialize: records work::SelectionKind and work::SelectedPath through the
// object's path buffer.
HRESULT CaptureSelection(PCIDLIST_ABSOLUTE pidlFolder, IDataObject* dataObject, char (&pathBuffer)[PathBufferSize]);

}  // namespace jex
