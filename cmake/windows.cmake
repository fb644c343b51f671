# windows.cmake -- the Windows program (cross-built with cmake/mingw-w64-x86_64.cmake): the same
# core on the Win32 backend, one static .exe with the version and the icon in its resources, its
# zip, and the unit tests run under Wine.
enable_language(RC)
add_library(craterduel_win32 STATIC
  src/platform/win32/win32_system.cpp
  src/platform/win32/win32_display.cpp
  src/platform/win32/win32_pads.cpp
)
target_link_libraries(craterduel_win32 PUBLIC craterduel_core gdi32 winmm)

# One .ico of the committed PNGs, from 16 to 256 pixels (ImageMagick, which make windows installs).
find_program(CONVERT convert REQUIRED)
set(CRATERDUEL_ICO ${CMAKE_CURRENT_BINARY_DIR}/craterduel.ico)
set(icon_pngs)
foreach(size 16 32 48 64 128 256)
  list(APPEND icon_pngs ${PROJECT_SOURCE_DIR}/data/icons/${size}x${size}/craterduel.png)
endforeach()
add_custom_command(OUTPUT ${CRATERDUEL_ICO} COMMAND ${CONVERT} ${icon_pngs} ${CRATERDUEL_ICO}
                   DEPENDS ${icon_pngs} VERBATIM)
configure_file(data/windows/craterduel.rc.in craterduel.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/craterduel.rc PROPERTIES OBJECT_DEPENDS ${CRATERDUEL_ICO})

add_executable(craterduel src/shell/windows_main.cpp ${CMAKE_CURRENT_BINARY_DIR}/craterduel.rc)
target_link_libraries(craterduel PRIVATE craterduel_win32)
target_compile_definitions(craterduel PRIVATE CRATERDUEL_VERSION="${PROJECT_VERSION}")
# A console program: double-clicked, it opens the console where the game asks its questions.
target_link_options(craterduel PRIVATE -mconsole -s)

# craterduel-<version>-windows-x86_64.zip: the program and how to play it.
set(CRATERDUEL_ZIP craterduel-${PROJECT_VERSION}-windows-x86_64.zip)
configure_file(data/windows/README.txt.in how-to-play.txt @ONLY NEWLINE_STYLE CRLF)
find_program(ZIP zip REQUIRED)
add_custom_command(OUTPUT ${CRATERDUEL_ZIP}
                   COMMAND ${CMAKE_COMMAND} -E rm -f ${CRATERDUEL_ZIP}
                   COMMAND ${ZIP} -j -X -q ${CRATERDUEL_ZIP} $<TARGET_FILE:craterduel>
                           ${CMAKE_CURRENT_BINARY_DIR}/how-to-play.txt
                   DEPENDS craterduel ${CMAKE_CURRENT_BINARY_DIR}/how-to-play.txt VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${CRATERDUEL_ZIP})

if(BUILD_TESTING)
  enable_testing()
  # googletest from Debian's sources, built with the same compiler.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest/googletest ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  target_compile_options(gtest PRIVATE -O0)
  target_compile_options(gtest_main PRIVATE -O0)
  add_subdirectory(tests)
  # The backend's own key and focus messages, posted to a real window in the same run under Wine,
  # and the pad slots' reading, beside the core's tests.
  target_sources(unit_tests PRIVATE tests/windows/key_messages_test.cpp tests/platform/win32/win32_pads_test.cpp)
  target_link_libraries(unit_tests PRIVATE craterduel_win32)
  # An xinput1_4.dll that reports the pads a file beside it describes: the Windows script puts it
  # beside a copy of the .exe. Everything linked in, as Wine's prefix has no MinGW runtime.
  add_library(xinput_standin SHARED tests/windows/xinput_standin.cpp)
  set_target_properties(xinput_standin PROPERTIES OUTPUT_NAME xinput1_4 PREFIX ""
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tests/windows)
  target_link_options(xinput_standin PRIVATE -static -s)
endif()
