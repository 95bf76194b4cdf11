#pragma once
// The module's replacements for parts of the static runtime (lean_runtime.cpp,
// lean_threads.cpp); linked into jex.dll only.

namespace jex::lean {

// Gives back what the runtime holds for the module's lifetime: the emergency exception pool
// and the thread keys. Only when the module is freed; at process exit the system reclaims it.
// Nothing may throw afterwards.
void ReleaseRuntime() noexcept;
void ReleaseThreadKeys() noexcept;

}  // namespace jex::lean
