// Included before every source of the module's code (JEX_CODE_OPTIONS). The C++ library's
// error texts name the member that failed ("basic_string::_M_create"), and each object keeps
// its own copy of the ones it uses: a PE link merges no strings. The module never shows them
// (every entry point answers an exception with an HRESULT), so they are all one mark. The
// texts stay the library's: its throw helpers' format checks are not ours to answer.
#pragma GCC system_header
#include <bits/c++config.h>
#undef __N
#define __N(msgid) ("?")
