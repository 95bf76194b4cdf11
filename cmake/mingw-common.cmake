# The -posix compilers: GoogleTest needs std::mutex, which the win32 thread model lacks.
set(CMAKE_C_COMPILER   ${JEX_TARGET_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${JEX_TARGET_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${JEX_TARGET_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${JEX_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Everything links the C++ runtime statically, so only system DLLs are imported.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
