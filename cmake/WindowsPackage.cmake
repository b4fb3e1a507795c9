# The Windows bundle, made on Linux: `cpack -G ZIP` for an archive and `cpack -G NSIS` for an
# installer (Debian's makensis), both from the install rules: the two programs in bin/ with the
# Qt and MinGW DLLs beside them, and the licences in licenses/. The installer adds a Start-menu
# shortcut and an uninstaller, and takes /S for a silent install.

# The licences of what the bundle carries, from the build machine's Debian packages.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION licenses RENAME Pinvane-LICENSE.txt)
install(FILES ${PROJECT_SOURCE_DIR}/res/linux/copyright DESTINATION licenses RENAME COPYRIGHT.txt)
foreach(_pair "/usr/share/common-licenses/LGPL-3|LGPL-3.txt" "/usr/share/common-licenses/GPL-3|GPL-3.txt"
              "/usr/share/doc/gcc-mingw-w64-base/copyright|MinGW-GCC-runtime.txt"
              "/usr/share/doc/mingw-w64-x86-64-dev/copyright|MinGW-w64-runtime.txt")
  string(REPLACE "|" ";" _pair "${_pair}")
  list(GET _pair 0 _from)
  list(GET _pair 1 _to)
  if(NOT EXISTS "${_from}")
    message(FATAL_ERROR "The Windows bundle needs ${_from} (its licence text) from the build machine")
  endif()
  install(FILES "${_from}" DESTINATION licenses RENAME "${_to}")
endforeach()

set(CPACK_GENERATOR "ZIP;NSIS")
set(CPACK_PACKAGE_NAME Pinvane)
set(CPACK_PACKAGE_VENDOR "The Pinvane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive tester for the GPIO pins of FTDI USB chips")
set(CPACK_PACKAGE_FILE_NAME Pinvane-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Pinvane)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Pinvane)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# The Start-menu shortcut: bin/Pinvane.exe as "Pinvane".
set(CPACK_PACKAGE_EXECUTABLES Pinvane Pinvane)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY bin)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME Pinvane)
set(CPACK_NSIS_PACKAGE_NAME Pinvane)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/res/pinvane.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/res/pinvane.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME bin\\\\Pinvane.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# A 64-bit installer for the 64-bit programs: NSIS makes 32-bit ones unless told, and those need
# the 32-bit side of Windows (a 64-bit-only wine has none).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
include(CPack)
