#pragma once
#include <string>

#include "measure.h"

namespace bench {

void RunFootprintBench(const TOptions& options);
void RunMenuBench(const TOptions& options);
void RunSectionsBench(const TOptions& options);
void RunShapingBench(const TOptions& options);
void RunStallBench(const TOptions& options);
// One sample of the stall bench, in a process of its own: prints the seconds of the first and
// the next menu; the exit code is 0 when both were built. blockingItem: the stand-in for the
// system's list of shell windows plays windows, and Item blocks for the first one.
int RunStallSample(const std::string& installFolder, const std::string& selectedFolder, bool blockingItem);

}  // namespace bench
