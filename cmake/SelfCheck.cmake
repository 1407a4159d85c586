# The checksum trailer that kurvo checks at start-up: a small tool that
# stamps an executable, and a function that stamps a target after each link.
#
#   include(${PROJECT_SOURCE_DIR}/cmake/SelfCheck.cmake)
#   kurvo_append_checksum(kurvo)
include_guard(GLOBAL)

get_filename_component(KURVO_SELF_CHECK_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
add_executable(append_checksum
  ${KURVO_SELF_CHECK_ROOT}/tools/append_checksum.cpp
  ${KURVO_SELF_CHECK_ROOT}/shell/checksum_trailer.cpp)
target_include_directories(append_checksum PRIVATE ${KURVO_SELF_CHECK_ROOT})

function(kurvo_append_checksum target)
  add_dependencies(${target} append_checksum)
  # An install that rewrites the RPATH would change the file after it was
  # stamped; link with the install RPATH from the start so it never does.
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND $<TARGET_FILE:append_checksum> $<TARGET_FILE:${target}>
    COMMENT "Stamping ${target} with its checksum"
    VERBATIM)
endfunction()

# Installs the stamped target into DESTINATION and stamps the installed
# copy again: `cmake --install --strip` strips the file after copying it,
# which drops the trailer. Stamping an unchanged copy changes no byte.
function(kurvo_install_stamped target destination)
  install(TARGETS ${target} RUNTIME DESTINATION ${destination})
  if(IS_ABSOLUTE "${destination}")
    set(folder "${destination}")
  else()
    set(folder "\${CMAKE_INSTALL_PREFIX}/${destination}")
  endif()
  install(CODE "
    set(stamped \"\$ENV{DESTDIR}${folder}/$<TARGET_FILE_NAME:${target}>\")
    message(STATUS \"Stamping: \${stamped}\")
    execute_process(COMMAND \"$<TARGET_FILE:append_checksum>\" \"\${stamped}\"
                    RESULT_VARIABLE stamp_result)
    if(NOT stamp_result EQUAL 0)
      message(FATAL_ERROR \"cannot stamp \${stamped} with its checksum\")
    endif()")
endfunction()
