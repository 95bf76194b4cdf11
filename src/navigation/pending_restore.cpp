#include "navigation/pending_restore.h"

namespace jex {

TPendingRestore PendingRestore;

TPendingRestore::TPendingRestore() noexcept { InitializeCriticalSection(&section_); }
TPendingRestore::~TPendingRestore() { DeleteCriticalSection(&section_); }

}  // namespace jex
