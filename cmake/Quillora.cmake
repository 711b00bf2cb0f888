# Shared build helpers.

# Warnings and sanitizers for the project's own code only.
add_library(quillora_options INTERFACE)
target_compile_options(quillora_options INTERFACE -Wall -Wextra -Werror)
# g++ 12 reports false -Wrestrict overlaps inside std::string at -O3 (GCC bug 105329); drop this
# once the compiler is 13 or newer.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(quillora_options INTERFACE -Wno-restrict)
endif()
if(QUILLORA_SANITIZE)
  # UBSan's vptr check reads the type information of every polymorphic object it meets, including
  # JavaScriptCore's own, which it misreports after heavy script traffic and then stops the program.
  target_compile_options(quillora_options INTERFACE -fsanitize=address,undefined -fno-sanitize=vptr
                                                    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(quillora_options INTERFACE -fsanitize=address,undefined -fno-sanitize=vptr)
  # g++ 12 loses track of initialisation inside std::variant and std::optional under the sanitizers'
  # instrumentation and reports false maybe-uninitialized uses; drop this with g++ 13 or newer.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(quillora_options INTERFACE -Wno-maybe-uninitialized)
  endif()
endif()

# Adds every immediate subfolder of the current folder that holds a CMakeLists.txt, in name order.
# Lets each standard, plug-in and test folder own its build file.
function(quillora_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# A layer library: its folder's sources are added by the folder's own build files with target_sources.
# The empty unit keeps the library valid before its first source lands.
function(quillora_add_layer name)
  set(stub "${CMAKE_CURRENT_BINARY_DIR}/${name}_layer.cpp")
  if(NOT EXISTS "${stub}")
    file(WRITE "${stub}" "// Build anchor of ${name}.\n")
  endif()
  add_library(${name} STATIC "${stub}")
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE quillora_options)
endfunction()

# Embeds a file as a byte array: generates NAME.cpp defining `extern const unsigned char SYMBOL[]`
# and `extern const std::size_t SYMBOL_size`, and adds it to TARGET.
function(quillora_embed target symbol file)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${out} -DSYMBOL=${symbol}
            -P "${PROJECT_SOURCE_DIR}/cmake/embed.cmake"
    DEPENDS "${file}" "${PROJECT_SOURCE_DIR}/cmake/embed.cmake"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()

# Public conformance data (WPT, ACVP), kept in the tree so a clone needs nothing beside it.
set(QUILLORA_TESTDATA_DIR "${PROJECT_SOURCE_DIR}/testdata")

# A test executable with GoogleTest, registered with ctest under LABEL (unit, gui or e2e).
# Usage: quillora_add_test(NAME name LABEL unit SOURCES a.cpp ... LIBRARIES lib ... [ARGS ...])
function(quillora_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBRARIES;ARGS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main quillora_options)
  target_compile_definitions(${T_NAME} PRIVATE
    QUILLORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QUILLORA_BINARY_DIR="${PROJECT_BINARY_DIR}"
    QUILLORA_TESTDATA_DIR="${QUILLORA_TESTDATA_DIR}")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} ${T_ARGS})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
endfunction()

# A libFuzzer target (built only with -DQUILLORA_FUZZ=ON). The project's code is built by g++ with
# trace-pc coverage, read by libFuzzer through cmake/fuzz/coverage_shim.cpp. Run it as
#   build-fuzz/<path>/<name> -max_total_time=600 corpus/
# Usage: quillora_add_fuzzer(NAME name SOURCES a.cpp LIBRARIES lib ...)
if(QUILLORA_FUZZ)
  execute_process(COMMAND clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a
                  OUTPUT_VARIABLE _fuzzer_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT EXISTS "${_fuzzer_runtime}")
    file(GLOB _fuzzer_runtime /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a)
  endif()
  set(QUILLORA_FUZZER_RUNTIME "${PROJECT_BINARY_DIR}/libfuzzer-for-gcc.a")
  execute_process(COMMAND objcopy --weaken-symbol=__sanitizer_cov_trace_pc ${_fuzzer_runtime} ${QUILLORA_FUZZER_RUNTIME}
                  RESULT_VARIABLE _weakened)
  if(NOT _weakened EQUAL 0)
    message(FATAL_ERROR "libFuzzer's runtime (Debian package libclang-rt-14-dev) is needed for fuzz targets")
  endif()
  add_library(quillora_fuzz_shim STATIC "${PROJECT_SOURCE_DIR}/cmake/fuzz/coverage_shim.cpp")
  # Every program of the tree is instrumented, tests and tools too, so each needs the hooks.
  target_link_libraries(quillora_options INTERFACE quillora_fuzz_shim)
  # Everything is instrumented, the project's libraries included.
  add_compile_options(-fsanitize=address,undefined -fsanitize-coverage=trace-pc,trace-cmp -fno-omit-frame-pointer)
  # The instrumentation hides initialisation from g++'s flow analysis, which then reports false
  # maybe-uninitialized uses inside std::optional.
  add_compile_options(-Wno-maybe-uninitialized)
  add_link_options(-fsanitize=address,undefined)
endif()

function(quillora_add_fuzzer)
  if(NOT QUILLORA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBRARIES} quillora_options quillora_fuzz_shim "${QUILLORA_FUZZER_RUNTIME}")
endfunction()

# A Google Benchmark executable (built with -DQUILLORA_BENCH=ON; bench/run builds and runs them all).
# Usage: quillora_add_benchmark(NAME name SOURCES a.cpp LIBRARIES lib ...)
function(quillora_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBRARIES} benchmark::benchmark quillora_options)
  target_compile_definitions(${B_NAME} PRIVATE QUILLORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                             QUILLORA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set_property(GLOBAL APPEND PROPERTY QUILLORA_BENCHMARKS ${B_NAME})
endfunction()
