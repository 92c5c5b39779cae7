# The 64-bit Windows build (cross-built with mingw-w64, see cmake/windows-build.sh): the core,
# quorvel-cli.exe, and the tests that run under Wine.
find_package(Threads REQUIRED)
set(ZLIB_USE_STATIC_LIBS ON)  # programs that need no DLL beside them
find_package(ZLIB REQUIRED)

# Wide-character Windows calls; no min/max macros in the way of std::min.
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)

include(cmake/Quorvel.cmake)

# Archives are opened in util (the library's first open made once), written in host.
find_package(libzip CONFIG REQUIRED)
# libdeflate (no mingw package): built from its source package into the same prefix as libzip.
find_library(LIBDEFLATE_LIBRARY deflate REQUIRED)
find_path(LIBDEFLATE_INCLUDE_DIR libdeflate.h REQUIRED)
add_library(quorvel_libdeflate INTERFACE)
target_include_directories(quorvel_libdeflate SYSTEM INTERFACE ${LIBDEFLATE_INCLUDE_DIR})
target_link_libraries(quorvel_libdeflate INTERFACE ${LIBDEFLATE_LIBRARY})
# Asio is header-only and the same for every target; only its own headers are taken from the
# system's include folder (the rest of that folder is Linux's).
set(QUORVEL_ASIO_INCLUDE ${CMAKE_BINARY_DIR}/asio-include)
file(MAKE_DIRECTORY ${QUORVEL_ASIO_INCLUDE})
file(CREATE_LINK /usr/include/asio.hpp ${QUORVEL_ASIO_INCLUDE}/asio.hpp SYMBOLIC)
file(CREATE_LINK /usr/include/asio ${QUORVEL_ASIO_INCLUDE}/asio SYMBOLIC)

add_subdirectory(util)
add_subdirectory(inventory)
add_subdirectory(ftp)
add_subdirectory(host)
add_subdirectory(client)
add_subdirectory(cli)

if(QUORVEL_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)

  # The same fixtures as on Linux (temp folders, test sockets, child processes, each platform's
  # part in a file of its own).
  file(GLOB support_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
  add_library(quorvel_test_support STATIC ${support_sources})
  target_include_directories(quorvel_test_support PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(quorvel_test_support PUBLIC quorvel_util quorvel_ftp GTest::gtest)
  target_compile_definitions(quorvel_test_support PUBLIC
    QUORVEL_CLI_PATH="$<TARGET_FILE:quorvel-cli>"
    QUORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

  # One test program per folder, from the listed test files of tests/<folder>; each runs under
  # Wine as one test, so that Wine processes start one after another.
  function(quorvel_windows_tests folder)
    cmake_parse_arguments(ARG "" "" "FILES;DEPS" ${ARGN})
    list(TRANSFORM ARG_FILES PREPEND ${PROJECT_SOURCE_DIR}/tests/${folder}/)
    add_executable(test_${folder} ${ARG_FILES})
    target_link_libraries(test_${folder} PRIVATE quorvel_test_support GTest::gtest_main ${ARG_DEPS})
    add_dependencies(test_${folder} quorvel-cli)
    add_test(NAME test_${folder} COMMAND test_${folder})
  endfunction()

  # Every test file of the core's folders, each folder one program.
  file(GLOB util_tests RELATIVE ${PROJECT_SOURCE_DIR}/tests/util CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/tests/util/*_test.cpp)
  quorvel_windows_tests(util DEPS quorvel_util FILES ${util_tests})
  file(GLOB inventory_tests RELATIVE ${PROJECT_SOURCE_DIR}/tests/inventory CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/tests/inventory/*_test.cpp)
  quorvel_windows_tests(inventory DEPS quorvel_inventory FILES ${inventory_tests})
  file(GLOB ftp_tests RELATIVE ${PROJECT_SOURCE_DIR}/tests/ftp CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/tests/ftp/*_test.cpp)
  quorvel_windows_tests(ftp DEPS quorvel_ftp FILES ${ftp_tests})
  file(GLOB host_tests RELATIVE ${PROJECT_SOURCE_DIR}/tests/host CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/tests/host/*_test.cpp)
  quorvel_windows_tests(host DEPS quorvel_host ZLIB::ZLIB FILES ${host_tests})
  file(GLOB cli_tests RELATIVE ${PROJECT_SOURCE_DIR}/tests/cli CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/tests/cli/*_test.cpp)
  quorvel_windows_tests(cli DEPS quorvel_host quorvel_client quorvel_cli_help FILES ${cli_tests})
  file(GLOB client_tests RELATIVE ${PROJECT_SOURCE_DIR}/tests/client CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/tests/client/*_test.cpp)
  quorvel_windows_tests(client DEPS quorvel_client FILES ${client_tests})
  file(GLOB windows_tests RELATIVE ${PROJECT_SOURCE_DIR}/tests/windows CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/tests/windows/*_test.cpp)
  quorvel_windows_tests(windows DEPS quorvel_host quorvel_client quorvel_window ZLIB::ZLIB FILES ${windows_tests})
endif()

# What the window does, without a toolkit (layout, logic, settings file); QUORVEL_GUI is off here,
# so only that library is made.
add_subdirectory(app)

# The window, made of the platform's own controls from the shared layout table, with its views,
# dialogs and its binding to the window's logic.
set(QUORVEL_WINDOW_SOURCES Win32Window.cpp PostedCalls.cpp Win32Views.cpp Win32Shell.cpp Win32FolderChooser.cpp
    Win32Form.cpp)
list(TRANSFORM QUORVEL_WINDOW_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/app/win32/)
add_library(quorvel_window STATIC ${QUORVEL_WINDOW_SOURCES})
target_include_directories(quorvel_window PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(quorvel_window PUBLIC quorvel_logic comctl32 ole32 oleacc uuid shell32)
add_executable(quorvel WIN32 ${PROJECT_SOURCE_DIR}/app/win32/main.cpp ${PROJECT_SOURCE_DIR}/app/win32/quorvel.rc)
target_link_libraries(quorvel PRIVATE quorvel_window)
target_link_options(quorvel PRIVATE -municode)
if(QUORVEL_TESTS)
  add_dependencies(test_windows quorvel)  # tests/windows starts the program itself
endif()
