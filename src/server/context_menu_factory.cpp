#include "server/context_menu_factory.h"

#include <memory>
#include <new>

#include "class_id.h"
#include "server/context_menu.h"

namespace jex {
namespace {
std::unique_ptr<TContextMenuFactory> factory;
}  // namespace

TContextMenuFactory::TContextMenuFactory() noexcept : TClassFactory(CLSID_JexContextMenu) {}

TComObject* TContextMenuFactory::CreateObject(IUnknown* outer) noexcept { return new (std::nothrow) TContextMenu(outer); }

TContextMenuFactory* ContextMenuFactory() noexcept { return factory.get(); }
void CreateContextMenuFactory() { factory = std::make_unique<TContextMenuFactory>(); }
void DestroyContextMenuFactory() noexcept { factory.reset(); }

}  // namespace jex
