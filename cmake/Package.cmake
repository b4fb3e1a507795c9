# `cpack -G DEB` in the build tree makes pinvane_<version>_<arch>.deb from the install rules.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pinvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Pinvane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive tester for the GPIO pins of FTDI USB chips")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Pinvane developers <pinvane@example.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary above is the synopsis line; CPack indents this text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Pinvane runs the MPSSE engine of an FTDI FT232H or FT2232H as a plain 16-bit
port. Pick a device, open it, and drive the direction and level of every pin
with check boxes while a 50 ms cycle reads all sixteen levels back.

It talks to the chip through libftdi or the vendor's D2XX library, and ships
a udev rule that gives the user at the local seat access to FTDI devices.")
# Library dependencies come from the binary itself (dpkg-shlibdeps); the Python package
# (python/pinvane, pure Python) needs an interpreter.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3:any")
# The window's Japanese texts need a CJK font to show as more than boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-ipafont-gothic)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/res/linux/postinst
  ${PROJECT_SOURCE_DIR}/res/linux/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
