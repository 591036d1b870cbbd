# One place for the compiler warnings every target of ours gets.
add_library(palimar_warnings INTERFACE)
add_library(palimar::warnings ALIAS palimar_warnings)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(palimar_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion-null -Wno-unused-parameter)
elseif(MSVC)
  target_compile_options(palimar_warnings INTERFACE /W4 /utf-8)
endif()
