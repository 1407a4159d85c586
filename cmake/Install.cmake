# What `cmake --install` puts where (GNU install folders under the prefix):
#
#   bin/kurvo, bin/tikrfix                  the programs (kurvo stamped again
#                                           after a --strip, cmake/SelfCheck.cmake)
#   share/man/man1/kurvo.1, tikrfix.1       the man pages
#   share/applications/kurvo.desktop        the desktop entry
#   share/metainfo/ID.metainfo.xml          kurvo for software centres (AppStream)
#   share/icons/hicolor/NxN/apps/kurvo.png  its icons (cmake/Icons.cmake)
#   share/doc/kurvo/                        README.md, LICENSE, and docs/ with
#                                           every picture the README shows
#   share/doc/tikrfix/                      LICENSE and docs/tikrfix.md
#
# kurvo and tikrfix are unrelated programs, packaged apart (debian/), so each
# has a documentation folder of its own: --help and the man pages name it.
#
# KURVO_INSTALL_LICENSE=OFF leaves LICENSE out, for packages that carry the
# licence in a file of their own (Debian's copyright file).
include_guard(GLOBAL)
include(GNUInstallDirs)
include(${PROJECT_SOURCE_DIR}/cmake/SelfCheck.cmake)

option(KURVO_INSTALL_LICENSE "Install LICENSE with the documentation" ON)

kurvo_install_stamped(kurvo ${CMAKE_INSTALL_BINDIR})
install(TARGETS tikrfix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The pages name where the documentation is installed (KURVO_DOC_DIR and
# TIKRFIX_DOC_DIR, from the top folder's CMakeLists.txt).
foreach(page kurvo.1 tikrfix.1)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/data/kurvo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/example.c_seed_6ba553e9.kurvo.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS KURVO_ICON_SIZES)
  install(FILES ${KURVO_ICON_DIR}/${size}x${size}/apps/kurvo.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(KURVO_INSTALL_LICENSE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${TIKRFIX_INSTALL_DOCDIR})
endif()
# docs/ holds the notes and the pictures the README and they show (PNG, and
# the session as an animated PNG); tikrfix's note goes with tikrfix.
file(GLOB kurvo_docs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md
     ${PROJECT_SOURCE_DIR}/docs/*.png ${PROJECT_SOURCE_DIR}/docs/*.apng)
list(REMOVE_ITEM kurvo_docs ${PROJECT_SOURCE_DIR}/docs/tikrfix.md)
install(FILES ${kurvo_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES ${PROJECT_SOURCE_DIR}/docs/tikrfix.md DESTINATION ${TIKRFIX_INSTALL_DOCDIR}/docs)
