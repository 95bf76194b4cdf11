#pragma once

namespace jex {

// A path of at most MAX_PATH characters and its NUL.
inline constexpr int PathBufferSize = 260 + 1;

// Class names, window texts and short forms of paths are read with this count into a buffer
// one larger; the count holds the terminating NUL, so at most 254 characters are read.
inline constexpr int TextReadCount = 255;

}  // namespace jex
