#pragma once
// What a process holds, for leak checks over many repetitions.
#include <windows.h>

#include <string>

namespace jex::test {

struct TProcessResources {
    long GdiObjects = 0;
    long UserObjects = 0;
    long Handles = 0;
    long long PrivateBytes = 0;
    // Bytes in busy blocks of every heap of the process: finer than private bytes, which grow
    // in whole pages and keep what the heap once took.
    long long HeapBytes = 0;
};

TProcessResources MeasureProcessResources();
// TLS slots the process can still allocate (every one is taken, counted and given back).
long FreeTlsSlots();
std::string Describe(const TProcessResources& resources);

}  // namespace jex::test
