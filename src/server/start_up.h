#pragma once
// The module's start-up and shutdown, in their fixed order. They live with the entry points
// because they reach every layer: the class factory, the install folder, the store's caches
// and the shared state.

namespace jex {

// Runs once per load, before the first class object, registration call or About box.
void StartUpModule() noexcept;
// The reverse; safe to call when StartUpModule never ran.
void ShutDownModule() noexcept;
// DllCanUnloadNow: no live object, no server lock, no factory reference, no pending restore.
bool CanUnloadNow() noexcept;

}  // namespace jex
