# SDL3, Dear ImGui with its SDL3 and OpenGL 3 back ends, and the platform's
# system libraries. scripts/setup.sh builds SDL3 and unpacks Dear ImGui.
if(NOT VEYRA_IMGUI_DIR OR NOT EXISTS "${VEYRA_IMGUI_DIR}/imgui.h")
  message(FATAL_ERROR "Dear ImGui not found: run scripts/setup.sh and source the env.sh it writes")
endif()

# Under the cross toolchain's ONLY root mode find_package ignores
# CMAKE_PREFIX_PATH, so SDL3_DIR comes in from the preset.
find_package(SDL3 REQUIRED CONFIG)

add_library(imgui STATIC
  ${VEYRA_IMGUI_DIR}/imgui.cpp ${VEYRA_IMGUI_DIR}/imgui_draw.cpp ${VEYRA_IMGUI_DIR}/imgui_tables.cpp
  ${VEYRA_IMGUI_DIR}/imgui_widgets.cpp ${VEYRA_IMGUI_DIR}/imgui_demo.cpp
  ${VEYRA_IMGUI_DIR}/backends/imgui_impl_sdl3.cpp ${VEYRA_IMGUI_DIR}/backends/imgui_impl_opengl3.cpp)
target_include_directories(imgui SYSTEM PUBLIC ${VEYRA_IMGUI_DIR} ${VEYRA_IMGUI_DIR}/backends)
# 32-bit characters: the fallback faces draw code points beyond U+FFFF (emoji, rare Han).
target_compile_definitions(imgui PUBLIC IMGUI_DISABLE_OBSOLETE_FUNCTIONS IMGUI_USE_WCHAR32)
target_link_libraries(imgui PUBLIC SDL3::SDL3)

add_library(veyra_platform_libs INTERFACE)
if(WIN32)
  target_link_libraries(veyra_platform_libs INTERFACE winhttp comdlg32 shell32 ole32 sapi user32 gdi32 opengl32
                        -static -static-libgcc -static-libstdc++)
else()
  find_package(CURL REQUIRED)
  find_package(Threads REQUIRED)
  find_package(Fontconfig REQUIRED)  # finds the faces for scripts the embedded typeface lacks
  target_link_libraries(veyra_platform_libs INTERFACE CURL::libcurl Threads::Threads Fontconfig::Fontconfig
                        ${CMAKE_DL_LIBS})
  # Speech Dispatcher and D-Bus are opened at run time (a system may lack
  # them); only their headers are needed to build.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VEYRA_ACCESS_HEADERS REQUIRED dbus-1 speech-dispatcher)
  target_include_directories(veyra_platform_libs SYSTEM INTERFACE ${VEYRA_ACCESS_HEADERS_INCLUDE_DIRS})
endif()

# The launcher a player unzips must start on any desktop Linux of the last
# years, whatever C++ run-time it has: libstdc++ and libgcc go into the
# executable, leaving the C library family, libcurl and fontconfig as its only
# system libraries (SDL opens X11, Wayland and OpenGL itself at run time).
# Sanitizer and coverage builds keep the shared run-times their tools expect.
if(VEYRA_SANITIZE OR VEYRA_FUZZ OR VEYRA_COVERAGE)
  set(self_contained_default OFF)
else()
  set(self_contained_default ON)
endif()
option(VEYRA_SELF_CONTAINED "Linux: link the C++ and GCC run-times into the launcher" ${self_contained_default})
# The static libstdc++ and libzip bring references to arc4random and
# arc4random_buf (glibc 2.36), which --wrap turns towards
# src/app/libc_floor_posix.cpp: the launcher then asks for nothing newer than
# glibc 2.35 (Ubuntu 22.04).
function(veyra_self_contained target)
  if(NOT WIN32 AND VEYRA_SELF_CONTAINED)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src/app/libc_floor_posix.cpp)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--wrap=arc4random -Wl,--wrap=arc4random_buf)
  endif()
endfunction()

# The same sources give the same Windows executables: no link time in the
# PE header.
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()

# FriBidi (LGPL) is opened at run time, never linked: Linux opens the system's
# libfribidi.so.0; Windows loads libfribidi-0.dll from the launcher's folder,
# built by scripts/setup.sh and copied beside the executables here. Without it
# Hebrew and Arabic names draw in stored order and nothing else changes.
if(WIN32)
  set(fribidi_dir "$ENV{VEYRA_FRIBIDI_MINGW}")
  if(NOT fribidi_dir)
    file(GLOB fribidi_dir "$ENV{VEYRA_DEPS}/fribidi-*-mingw-r*")
    list(SORT fribidi_dir ORDER DESCENDING)
    list(LENGTH fribidi_dir found)
    if(found GREATER 0)
      list(GET fribidi_dir 0 fribidi_dir)
    endif()
  endif()
  set(VEYRA_FRIBIDI_DLL "${fribidi_dir}/bin/libfribidi-0.dll")
  if(EXISTS "${VEYRA_FRIBIDI_DLL}")
    file(COPY "${VEYRA_FRIBIDI_DLL}" DESTINATION ${CMAKE_BINARY_DIR}/bin)
  else()
    message(WARNING "FriBidi for Windows not found (scripts/setup.sh builds it): right-to-left names draw unordered")
    set(VEYRA_FRIBIDI_DLL "")
  endif()
endif()
