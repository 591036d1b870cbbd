# Instrumented builds. Only our own code is compiled here, so the flags go on every
# target; Qt and the other system libraries stay as they are.
#   PALIMAR_SANITIZE   AddressSanitizer and UndefinedBehaviorSanitizer; any finding
#                      ends the program (scripts/test-sanitizers.sh runs the suite so).
#   PALIMAR_BUILD_FUZZ the libFuzzer programs under fuzz/ (clang only), with both
#                      sanitizers as well.
option(PALIMAR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(PALIMAR_BUILD_FUZZ "Build the libFuzzer programs under fuzz/ (needs clang)" OFF)

if(PALIMAR_SANITIZE OR PALIMAR_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    message(FATAL_ERROR "The sanitizer builds need GCC or Clang")
  endif()
  set(palimar_sanitizers -fsanitize=address,undefined)
  # -fno-sanitize-recover: undefined behaviour stops the program, so a test fails on it.
  add_compile_options(${palimar_sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(${palimar_sanitizers})
endif()

if(PALIMAR_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PALIMAR_BUILD_FUZZ needs clang (libFuzzer): -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Coverage for the fuzzer in all our code; only the fuzz programs link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
