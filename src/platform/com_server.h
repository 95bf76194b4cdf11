#pragma once
// The counts behind DllCanUnloadNow: live objects (plus server locks) and factory references.
#include <windows.h>

namespace jex::com_server {

void ObjectCreated() noexcept;
void ObjectDestroyed() noexcept;
void FactoryReferenced() noexcept;
void FactoryUnreferenced() noexcept;

LONG ObjectCount() noexcept;
LONG FactoryReferences() noexcept;
bool CanUnload() noexcept;

}  // namespace jex::com_server
