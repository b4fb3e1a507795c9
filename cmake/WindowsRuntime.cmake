# What a Windows program built against Qt needs beside it, as windeployqt would lay it out: Qt's
# DLLs, the windows platform plugin in platforms/, the ico reader in imageformats/, the native
# style in styles/, and MinGW's run-time DLLs. Installed with the program, and copied beside the
# built programs so that they and the tests run from the build tree.
set(_pinvane_qt_dlls Qt6::Core Qt6::Gui Qt6::Widgets)
set(_pinvane_runtime_dirs)
set(_pinvane_runtime_copies)

foreach(_target IN LISTS _pinvane_qt_dlls)
  list(APPEND _pinvane_runtime_copies "$<TARGET_FILE:${_target}>|.")
endforeach()
list(APPEND _pinvane_runtime_copies "$<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>|platforms")
if(TARGET Qt6::QICOPlugin)
  list(APPEND _pinvane_runtime_copies "$<TARGET_FILE:Qt6::QICOPlugin>|imageformats")
endif()
# The native look of Windows 10 and 11 is a plugin of its own; without it Qt falls back to the old one.
if(TARGET Qt6::QWindowsVistaStylePlugin)
  list(APPEND _pinvane_runtime_copies "$<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>|styles")
endif()

if(MINGW)
  foreach(_dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_dll} OUTPUT_VARIABLE _path
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT EXISTS "${_path}")
      message(FATAL_ERROR "MinGW run-time library ${_dll} not found")
    endif()
    get_filename_component(_path "${_path}" REALPATH)
    list(APPEND _pinvane_runtime_copies "${_path}|.")
  endforeach()
endif()

# Installs them beside the program.
foreach(_copy IN LISTS _pinvane_runtime_copies)
  string(REPLACE "|" ";" _pair "${_copy}")
  list(GET _pair 0 _file)
  list(GET _pair 1 _sub)
  if(_sub STREQUAL ".")
    install(FILES "${_file}" DESTINATION ${CMAKE_INSTALL_BINDIR})
  else()
    install(FILES "${_file}" DESTINATION ${CMAKE_INSTALL_BINDIR}/${_sub})
  endif()
endforeach()

# The same beside the programs in the build tree; Test for the window's tests.
set(_pinvane_build_copies ${_pinvane_runtime_copies})
if(TARGET Qt6::Test)
  list(APPEND _pinvane_build_copies "$<TARGET_FILE:Qt6::Test>|.")
endif()
set(_pinvane_commands)
foreach(_copy IN LISTS _pinvane_build_copies)
  string(REPLACE "|" ";" _pair "${_copy}")
  list(GET _pair 0 _file)
  list(GET _pair 1 _sub)
  list(APPEND _pinvane_commands COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${_sub}
       COMMAND ${CMAKE_COMMAND} -E copy_if_different "${_file}" ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${_sub}/)
endforeach()
add_custom_target(pinvane_windows_runtime ALL ${_pinvane_commands} VERBATIM)
