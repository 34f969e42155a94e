# The Windows cross build: the application folders and the resource script, built into
# filterdemo.exe (and the example into text3d.exe) against the toolchain's own headers and
# import libraries. Nothing of platform/ and no SDL is visible here, so an application file
# that includes either fails.
include(ExternalProject)
enable_language(RC)

# The platform's libraries as the toolchain's import libraries, under the names the
# application's build descriptions link. The bridge headers come first on the include path.
add_library(platform_headers INTERFACE)
target_include_directories(platform_headers INTERFACE ${CMAKE_CURRENT_LIST_DIR}/include)
foreach(lib kernel32 winmm user32 comctl32 gdi32 d3d9 d3dx9)
  add_library(${lib} INTERFACE IMPORTED)
  set_target_properties(${lib} PROPERTIES INTERFACE_LINK_LIBRARIES -l${lib})
endforeach()
# The toolchain's DirectX error library is dxerr9.
add_library(dxerr INTERFACE IMPORTED)
set_target_properties(dxerr PROPERTIES INTERFACE_LINK_LIBRARIES -ldxerr9)

foreach(dir foundation enumeration settings shell dialog text)
  filterdemo_add_dir(${dir})
endforeach()

# Every application header compiles on its own against the platform's own headers too.
file(GLOB FILTERDEMO_APPLICATION_HEADERS CONFIGURE_DEPENDS ${FILTERDEMO_APPLICATION_INCLUDE}/*/*.h)
filterdemo_header_check(application_headers_alone
  INCLUDE_ROOT ${FILTERDEMO_APPLICATION_INCLUDE} HEADERS ${FILTERDEMO_APPLICATION_HEADERS}
  LIBS application_headers platform_headers)

# The icon the script names is drawn by icongen, which runs on this machine.
set(FILTERDEMO_TOOLS_DIR ${CMAKE_CURRENT_BINARY_DIR}/buildtools)
ExternalProject_Add(filterdemo_build_tools
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/buildtools
  BINARY_DIR ${FILTERDEMO_TOOLS_DIR}
  CMAKE_ARGS -DFILTERDEMO_SOURCE_DIR=${PROJECT_SOURCE_DIR} -DCMAKE_BUILD_TYPE=Release
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${FILTERDEMO_TOOLS_DIR}/icongen)
set(FILTERDEMO_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/resources)
add_custom_command(
  OUTPUT ${FILTERDEMO_ICON_DIR}/filterdemo.ico
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FILTERDEMO_ICON_DIR}
  COMMAND ${FILTERDEMO_TOOLS_DIR}/icongen ${FILTERDEMO_ICON_DIR}/filterdemo.ico
  DEPENDS filterdemo_build_tools ${FILTERDEMO_TOOLS_DIR}/icongen
  COMMENT "Drawing the application icon")

set(FILTERDEMO_RC ${PROJECT_SOURCE_DIR}/resources/filterdemo.rc)
set_source_files_properties(${FILTERDEMO_RC} PROPERTIES OBJECT_DEPENDS ${FILTERDEMO_ICON_DIR}/filterdemo.ico)
add_executable(filterdemo WIN32 ${PROJECT_SOURCE_DIR}/demo/main.cpp ${FILTERDEMO_RC})
target_include_directories(filterdemo PRIVATE ${FILTERDEMO_ICON_DIR})
target_link_libraries(filterdemo PRIVATE shell text d3dx9 dxerr d3d9 comctl32 user32 gdi32 winmm kernel32)
# The C++ runtime is linked in, so the program needs no DLL beyond the system's and DirectX's.
target_link_options(filterdemo PRIVATE -static)

# The 3-D text example, on the same shell and resources.
add_executable(text3d WIN32 ${PROJECT_SOURCE_DIR}/examples/text3d/main.cpp
               ${PROJECT_SOURCE_DIR}/examples/text3d/Text3DExample.cpp ${FILTERDEMO_RC})
target_include_directories(text3d PRIVATE ${FILTERDEMO_ICON_DIR} ${PROJECT_SOURCE_DIR}/examples/text3d)
target_link_libraries(text3d PRIVATE shell text d3d9 comctl32 user32 gdi32 winmm kernel32)
target_link_options(text3d PRIVATE -static)
