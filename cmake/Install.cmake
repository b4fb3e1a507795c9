# What `cmake --install` puts in place: the program and, on Linux, what a desktop needs to offer
# it, and the Debian package.
include(GNUInstallDirs)

# The program exists only where the window is built; the data files install without it.
if(TARGET pinvane)
  install(TARGETS pinvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The command-line program is built without the window too.
if(TARGET pinvane-cli)
  install(TARGETS pinvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(LINUX)
    install(FILES ${PINVANE_GENERATED_DIR}/pinvane-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

if(NOT LINUX)
  return()
endif()

set(PINVANE_APP_ID io.github.pinvane.Pinvane)
# PINVANE_UDEV_RULES_DIR (the top-level list) is where the udev rule goes.

set(_pinvane_linux ${PROJECT_SOURCE_DIR}/res/linux)
set(_pinvane_icons ${PROJECT_SOURCE_DIR}/res/icons/hicolor)

install(FILES ${_pinvane_linux}/${PINVANE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PINVANE_GENERATED_DIR}/${PINVANE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(_size 16x16 32x32 48x48 256x256)
  install(FILES ${_pinvane_icons}/${_size}/apps/${PINVANE_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}/apps)
endforeach()
install(FILES ${_pinvane_icons}/scalable/apps/${PINVANE_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${_pinvane_linux}/70-pinvane.rules DESTINATION ${PINVANE_UDEV_RULES_DIR})
install(FILES ${PINVANE_GENERATED_DIR}/pinvane.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The user guide, which the help key points at.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The board file of the simulated loopback board, which the guide walks through.
install(FILES ${PROJECT_SOURCE_DIR}/board/examples/sim-loopback.toml DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/boards)

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
