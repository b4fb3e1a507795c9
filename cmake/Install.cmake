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
    install(FILES ${PINVANE_GENERATED_DIR}/pinvane-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

# The Windows zip and installer, where the window is built.
if(WIN32 AND TARGET pinvane)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackage.cmake)
endif()

if(NOT LINUX)
  return()
endif()

# A stripped install (the package's) also drops the .comment and .note sections the compiler
# and linker leave, as Debian's dh_strip does.
find_program(PINVANE_OBJCOPY NAMES objcopy)
foreach(_program pinvane pinvane-cli)
  if(TARGET ${_program} AND PINVANE_OBJCOPY)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${PINVANE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${_program}\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()")
  endif()
endforeach()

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
install(FILES ${PINVANE_GENERATED_DIR}/pinvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The user guide, which the help key points at, with the pictures it shows beside it (its links
# are relative) and the examples it walks through: the simulated chip's scenarios, the board
# files and scripts.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.png" PATTERN "*.pvs")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/sim/scenarios/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/scenarios)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/board/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/boards)
# What Debian wants beside them: the copyright file (the licences of Pinvane and of what it
# links and includes) and the changelog, compressed.
install(FILES ${_pinvane_linux}/copyright ${PINVANE_GENERATED_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
