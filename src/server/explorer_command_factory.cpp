#include "server/explorer_command_factory.h"

#include <memory>
#include <new>

#include "class_id.h"
#include "command/explorer_command.h"

namespace jex {
namespace {
std::unique_ptr<TExplorerCommandFactory> factory;
}  // namespace

TExplorerCommandFactory::TExplorerCommandFactory() noexcept : TClassFactory(CLSID_JexExplorerCommand) {}

TComObject* TExplorerCommandFactory::CreateObject(IUnknown* outer) noexcept {
    return new (std::nothrow) TExplorerCommand(outer);
}

TExplorerCommandFactory* ExplorerCommandFactory() noexcept { return factory.get(); }
void CreateExplorerCommandFactory() { factory = std::make_unique<TExplorerCommandFactory>(); }
void DestroyExplorerCommandFactory() noexcept { factory.reset(); }

}  // namespace jex
