#pragma once

namespace jex {

// Opens the bookmark named by work::JumpTarget.
void OpenBookmark();

}  // namespace jex
