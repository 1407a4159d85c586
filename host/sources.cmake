# The host's sources, by the library they go into. The native build
# (host/CMakeLists.txt) and the page's build (web/CMakeLists.txt) both take
# their lists from here. Paths are relative to host/.
#
# host: the headless host. The command line and key scripts, the headless
# frontend and what every interactive frontend shares, pictures and
# recordings, output files, the printer's sinks and the state dump. It needs
# no window, no terminal and no native library but zlib, so the page, the
# fuzz targets, the benchmarks and the icon maker run on it alone.
set(KURVO_HOST_SOURCES
  run_host.cpp session.cpp headless_frontend.cpp interactive_frontend.cpp
  cli/command_line.cpp cli/key_script.cpp cli/path_names.cpp cli/printable_text.cpp
  cli/standard_output.cpp
  files/held_signals.cpp files/numbered_file.cpp files/output_file.cpp files/output_target.cpp
  files/pictures_folder.cpp
  keys/bios_keys.cpp keys/browser_keys.cpp keys/cp437.cpp keys/typed_text.cpp
  pictures/glyph_cells.cpp pictures/icon_drawing.cpp pictures/image_shape.cpp
  pictures/png_file.cpp pictures/screen_recording.cpp pictures/screenshot.cpp
  printer/printer_render.cpp printer/printer_sink.cpp
  state/json_writer.cpp state/state_dump.cpp)

# host_frontends: a person at a native desktop or terminal. The window
# (SDL2, opened at run time; X11 through it), the terminal (libsixel), the
# choice between them, and the numbered printouts of an interactive run. The
# page brings its own in their place (web/web_start.cpp).
set(KURVO_HOST_FRONTEND_SOURCES
  interactive_start.cpp printer/interactive_printer.cpp
  terminal/terminal_frontend.cpp terminal/terminal_image.cpp terminal/terminal_keys.cpp
  terminal/terminal_kitty.cpp terminal/terminal_layout.cpp terminal/terminal_mode.cpp
  terminal/terminal_query.cpp terminal/terminal_render.cpp terminal/terminal_screen.cpp
  terminal/terminal_sixel.cpp terminal/terminal_text.cpp
  window/ending_signals.cpp window/sdl_keys.cpp window/sdl_library.cpp window/window_frontend.cpp
  window/x11_message.cpp window/x11_window_loss.cpp)
