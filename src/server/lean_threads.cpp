// Linked into jex.dll only, like lean_runtime.cpp (the tests keep libwinpthread).
//
// The -posix runtime links libwinpthread statically, and winpthread does not expect to be
// unloaded: the first pthread_once (the 32-bit unwinder's frame registration, at every load)
// gives the loading thread a pthread object (an event and a duplicate of the thread handle) and
// takes a TLS slot, and nothing frees them with the module. A host that loads and frees the module about a thousand
// times runs out of TLS slots and aborts. The runtime's own users (the unwinder, emutls and
// the emergency exception pool) need only once, a plain mutex and thread keys, given here on
// Win32 primitives that own nothing or are released when the module is freed.
#include <windows.h>
#include <pthread.h>

#include <cerrno>

#include "server/lean_runtime.h"

// mingw-w64's CRT: runs the destructor for a thread's value when the thread ends (this
// module's TLS callback), the way the win32 thread model does.
extern "C" int __mingwthr_key_dtor(DWORD key, void (*destructor)(void*));

namespace {

static_assert(sizeof(SRWLOCK) == sizeof(pthread_mutex_t), "a mutex holds an SRW lock in place");

// No one-time initialisation of the runtime starts another, so one lock serves them all.
SRWLOCK onceLock = SRWLOCK_INIT;

// The runtime makes one key (emutls); a few more fit.
constexpr int MaxKeys = 8;
SRWLOCK keyLock = SRWLOCK_INIT;
DWORD keys[MaxKeys];
int keyCount = 0;

// PTHREAD_MUTEX_INITIALIZER is -1, a free SRW lock is 0. Only the plain mutex is given.
SRWLOCK* LockOf(pthread_mutex_t* mutex) noexcept {
    InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(mutex), nullptr,
                                      reinterpret_cast<void*>(PTHREAD_MUTEX_INITIALIZER));
    return reinterpret_cast<SRWLOCK*>(mutex);
}

}  // namespace

extern "C" {

int pthread_once(pthread_once_t* once, void (*init)(void)) {
    if (InterlockedCompareExchange(once, 0, 0) != 0) return 0;
    AcquireSRWLockExclusive(&onceLock);
    if (*once == 0) {
        init();
        InterlockedExchange(once, 1);
    }
    ReleaseSRWLockExclusive(&onceLock);
    return 0;
}

int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attributes) {
    if (attributes && *attributes != 0) return ENOTSUP;
    *mutex = 0;
    return 0;
}

int pthread_mutex_destroy(pthread_mutex_t*) { return 0; }

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    AcquireSRWLockExclusive(LockOf(mutex));
    return 0;
}

int pthread_mutex_unlock(pthread_mutex_t* mutex) {
    ReleaseSRWLockExclusive(LockOf(mutex));
    return 0;
}

int pthread_key_create(pthread_key_t* key, void (*destructor)(void*)) {
    const DWORD slot = TlsAlloc();
    if (slot == TLS_OUT_OF_INDEXES) return EAGAIN;
    AcquireSRWLockExclusive(&keyLock);
    const bool kept = keyCount < MaxKeys && (!destructor || __mingwthr_key_dtor(slot, destructor) == 0);
    if (kept) keys[keyCount++] = slot;
    ReleaseSRWLockExclusive(&keyLock);
    if (!kept) {
        TlsFree(slot);
        return EAGAIN;
    }
    *key = slot;
    return 0;
}

// The runtime asks on every throw and catch: the host's last error survives.
void* pthread_getspecific(pthread_key_t key) {
    const DWORD lastError = GetLastError();
    void* value = TlsGetValue(key);
    SetLastError(lastError);
    return value;
}

int pthread_setspecific(pthread_key_t key, const void* value) {
    return TlsSetValue(key, const_cast<void*>(value)) ? 0 : EINVAL;
}

}  // extern "C"

namespace jex::lean {

void ReleaseThreadKeys() noexcept {
    AcquireSRWLockExclusive(&keyLock);
    for (int i = 0; i < keyCount; ++i) TlsFree(keys[i]);
    keyCount = 0;
    ReleaseSRWLockExclusive(&keyLock);
}

}  // namespace jex::lean
