# kurvo's icons, drawn at build time from its own screen by make_icons
# (tools/make_icons.cpp): the desktop's hicolor icons in icons/, and the
# window's icon as a source of the kurvo executable.
include_guard(GLOBAL)

set(KURVO_ICON_SIZES 16 32 48 64 128 256)
set(KURVO_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(KURVO_WINDOW_ICON_CPP ${CMAKE_BINARY_DIR}/host/window_icon_pixels.cpp)

add_executable(make_icons ${PROJECT_SOURCE_DIR}/tools/make_icons.cpp)
target_link_libraries(make_icons PRIVATE host kurvo_program platform)

set(icon_files)
foreach(size IN LISTS KURVO_ICON_SIZES)
  list(APPEND icon_files ${KURVO_ICON_DIR}/${size}x${size}/apps/kurvo.png)
endforeach()
add_custom_command(
  OUTPUT ${icon_files} ${KURVO_WINDOW_ICON_CPP}
  COMMAND make_icons ${KURVO_ICON_DIR} ${KURVO_WINDOW_ICON_CPP}
  DEPENDS make_icons
  COMMENT "Drawing kurvo's icons from its screen"
  VERBATIM)
# The rule belongs to this folder, the kurvo target to host/: a target here
# runs it before kurvo is built.
add_custom_target(kurvo_icons DEPENDS ${icon_files} ${KURVO_WINDOW_ICON_CPP})
add_dependencies(kurvo kurvo_icons)
target_sources(kurvo PRIVATE ${KURVO_WINDOW_ICON_CPP})
