# Checked builds. MOSSFALCON_SANITIZE instruments the game, its framework,
# tools and board (the tests' own code is left out: tests/CMakeLists.txt)
# with AddressSanitizer (LeakSanitizer included) and UndefinedBehaviorSanitizer,
# and makes every report fatal so that a test run cannot pass over one.
# MOSSFALCON_FUZZ needs clang: it adds the same instrumentation plus
# libFuzzer's coverage, and tests/fuzz builds its targets only then.
option(MOSSFALCON_SANITIZE "Build with AddressSanitizer, LeakSanitizer and UBSan" OFF)
option(MOSSFALCON_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(MOSSFALCON_SANITIZE OR MOSSFALCON_FUZZ)
  set(MOSSFALCON_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                                 -fno-omit-frame-pointer)
  add_compile_options(${MOSSFALCON_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

if(MOSSFALCON_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "MOSSFALCON_FUZZ needs clang (configure with CMAKE_CXX_COMPILER=clang++)")
  endif()
  # The fuzzer's coverage goes only where the fuzz targets reach: the game's
  # core (CMakeLists.txt) and the fuzz checks (tests/fuzz). The board, the
  # tools and the window's code, never fuzzed, compile without it, a seventh
  # sooner. The fuzz targets themselves link libFuzzer's main with
  # -fsanitize=fuzzer.
endif()
