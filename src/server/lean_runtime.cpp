// Linked into jex.dll only (the tests keep the library's own versions).
//
// The static C++ runtime is most of the module's size. PE linkers keep every .eh_frame
// section, and with it every function it describes, so --gc-sections cannot trim a library
// object once it is pulled in. Two library functions pull in most of it:
// - the verbose terminate handler, which prints the exception's demangled name (the
//   demangler and the printf family, about 75 KB): abort() is what the host gets either way;
// - std::__throw_logic_error and friends, whose exception types carry the old reference-
//   counted string (both string implementations and their exception classes, about 80 KB).
// Every entry point maps std::bad_alloc to E_OUTOFMEMORY and anything else to E_FAIL, and
// no code of the module catches a std::logic_error by type, so these throw a bad_alloc for
// sizes beyond max_size() and a small exception of the module's own otherwise.
//
// Thrown objects come from the heap, as the library's own allocator takes them, and when the
// heap has nothing left from a few fixed blocks: the library keeps an emergency pool of about
// 19 KB for that, allocated at every load, and its code.
#include <windows.h>
#include <bits/functexcept.h>
#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "server/lean_runtime.h"

namespace {

class TLibraryError final : public std::exception {
public:
    explicit TLibraryError(const char* what) noexcept : what_(what) {}
    const char* what() const noexcept override { return what_; }

private:
    const char* what_;
};

}  // namespace

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace {

// Room for the bad_alloc that says the heap is full, and a few more in flight; every type the
// module throws is a few words long.
constexpr std::size_t EmergencyBlocks = 4;
constexpr std::size_t EmergencyBlockSize = jex::lean::ExceptionHeaderSize + 32;
alignas(16) unsigned char emergencyBlocks[EmergencyBlocks][EmergencyBlockSize];
LONG emergencyBlockTaken[EmergencyBlocks];

void* TakeEmergencyBlock(std::size_t size) noexcept {
    if (size > EmergencyBlockSize) return nullptr;
    for (std::size_t i = 0; i < EmergencyBlocks; ++i)
        if (InterlockedCompareExchange(&emergencyBlockTaken[i], 1, 0) == 0) return emergencyBlocks[i];
    return nullptr;
}

}  // namespace

namespace __cxxabiv1 {
using jex::lean::ExceptionHeaderSize;

extern "C" void* __cxa_allocate_exception(std::size_t thrownSize) noexcept {
    void* block = std::malloc(thrownSize + ExceptionHeaderSize);
    if (!block) block = TakeEmergencyBlock(thrownSize + ExceptionHeaderSize);
    if (!block) std::terminate();
    std::memset(block, 0, ExceptionHeaderSize);
    return static_cast<unsigned char*>(block) + ExceptionHeaderSize;
}

extern "C" void __cxa_free_exception(void* thrownObject) noexcept {
    unsigned char* block = static_cast<unsigned char*>(thrownObject) - ExceptionHeaderSize;
    const std::size_t index = static_cast<std::size_t>(block - emergencyBlocks[0]) / EmergencyBlockSize;
    if (block >= emergencyBlocks[0] && index < EmergencyBlocks)
        InterlockedExchange(&emergencyBlockTaken[index], 0);
    else
        std::free(block);
}
}  // namespace __cxxabiv1

// mingw-w64's start-up code applies the runtime pseudo-relocations that patch references to
// data imported from other DLLs. The module imports no data (its link refuses auto-import),
// so there are none, and the library's relocator would bring stdio for its error message.
extern "C" void _pei386_runtime_relocator() {}

namespace std {
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_length_error(const char*) { throw bad_alloc(); }
void __throw_logic_error(const char* what) { throw TLibraryError(what); }
void __throw_out_of_range(const char* what) { throw TLibraryError(what); }
void __throw_out_of_range_fmt(const char* format, ...) { throw TLibraryError(format); }
void __throw_invalid_argument(const char* what) { throw TLibraryError(what); }
void __throw_bad_function_call() { throw TLibraryError("bad function call"); }
}  // namespace std

namespace jex::lean {

void ReleaseRuntime() noexcept { ReleaseThreadSlot(); }

}  // namespace jex::lean
