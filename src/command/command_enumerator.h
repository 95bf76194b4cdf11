#pragma once
// The sub-commands of a command, handed out in order.
#include <windows.h>
#include <shobjidl.h>

#include <vector>

#include "platform/com_object.h"
#include "platform/com_ptr.h"

namespace jex {

using TCommandList = std::vector<com_ptr<IExplorerCommand>>;

class TCommandEnumerator final : public TComObjectOf<IEnumExplorerCommand> {
public:
    // A new enumerator at the start of commands, with no references yet; nullptr when out of memory.
    static TCommandEnumerator* Create(TCommandList commands, size_t position = 0) noexcept;

    // IEnumExplorerCommand
    IFACEMETHODIMP Next(ULONG count, IExplorerCommand** commands, ULONG* fetched) noexcept override;
    IFACEMETHODIMP Skip(ULONG count) noexcept override;
    IFACEMETHODIMP Reset() noexcept override;
    IFACEMETHODIMP Clone(IEnumExplorerCommand** clone) noexcept override;

protected:
    void* FindInterface(REFIID iid) noexcept override;

private:
    TCommandEnumerator(TCommandList commands, size_t position) noexcept
        : TComObjectOf(nullptr), commands_(std::move(commands)), position_(position) {}

    TCommandList commands_;
    size_t position_;
};

}  // namespace jex
