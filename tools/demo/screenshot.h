#pragma once
#include <string>

namespace jex::demo {

// Captures the whole X screen into a PNG with imagemagick's import (a Unix program that Wine
// starts like any other, but without a process handle to wait on). True once the file is
// complete, within a few seconds.
bool TakeScreenshot(const std::string& unixPath);

}  // namespace jex::demo
