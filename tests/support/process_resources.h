#pragma once
// What a process holds, for leak checks over many repetitions.
#include <windows.h>

#include <string>

namespace jex::test {

struct TProcessResources {
    long gdiObjects = 0;
    long userObjects = 0;
    long handles = 0;
    long long privateBytes = 0;
    // Bytes in busy blocks of every heap of the process: finer than private bytes, which grow
    // in whole pages and keep what the heap once took.
    long long heapBytes = 0;
};

TProcessResources MeasureProcessResources();
// TLS slots the process can still allocate (every one is taken, counted and given back).
long FreeTlsSlots();
std::string Describe(const TProcessResources& resources);

}  // namespace jex::test
