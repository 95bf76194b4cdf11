#pragma once
#include "measure.h"

namespace bench {

void RunFootprintBench(const Options& options);
void RunMenuBench(const Options& options);
void RunShapingBench(const Options& options);

}  // namespace bench
