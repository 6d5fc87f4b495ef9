# Test programs of the Windows builds (tests/windows, tests/windows_station): GoogleTest built from
# Debian's sources (/usr/src/googletest) for the target, and one CTest test per program, run
# under Wine through the toolchain's emulator.
set(GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built for the target")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# add_windows_test(<name> <source>...): a GoogleTest program that sees tests/ (the shared test
# helpers) and its test.
function(add_windows_test name)
    add_executable(${name} ${ARGN})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE gtest_main)
    add_test(NAME ${name} COMMAND ${name})
endfunction()
