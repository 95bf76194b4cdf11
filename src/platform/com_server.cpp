#include "platform/com_server.h"

namespace jex::com_server {
namespace {
LONG objectCount = 0;
LONG factoryReferences = 0;
}  // namespace

void ObjectCreated() noexcept { InterlockedIncrement(&objectCount); }
void ObjectDestroyed() noexcept { InterlockedDecrement(&objectCount); }
void FactoryReferenced() noexcept { InterlockedIncrement(&factoryReferences); }
void FactoryUnreferenced() noexcept { InterlockedDecrement(&factoryReferences); }

LONG ObjectCount() noexcept { return InterlockedCompareExchange(&objectCount, 0, 0); }
LONG FactoryReferences() noexcept { return InterlockedCompareExchange(&factoryReferences, 0, 0); }
bool CanUnload() noexcept { return ObjectCount() == 0 && FactoryReferences() == 0; }

}  // namespace jex::com_server
