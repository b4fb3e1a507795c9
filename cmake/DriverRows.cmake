# The driver table is collected from the backends: each one adds the source that defines its row
# (a `const DriverRow` named ROW, whose name is NAME) to its library, and driver/table lists the
# rows in the order they were added. NOTE is the backend's line in the configure summary.
# A row added after driver/table made the table would be missing from it without a word, so that
# stops configure.
function(pinvane_driver_row target source row name)
  get_property(made GLOBAL PROPERTY PINVANE_DRIVER_TABLE_MADE)
  if(made)
    message(FATAL_ERROR "The driver row ${row} (${name}) comes after driver/table made the table: "
                        "add its folder before add_subdirectory(driver/table) in the top-level CMakeLists.txt.")
  endif()
  set(note "built")
  if(ARGC GREATER 4)
    set(note "${ARGV4}")
  endif()
  target_sources(${target} PRIVATE ${source})
  set_property(GLOBAL APPEND PROPERTY PINVANE_DRIVER_ROWS ${row})
  set_property(GLOBAL APPEND PROPERTY PINVANE_DRIVER_ROW_NAMES ${name})
  set_property(GLOBAL APPEND PROPERTY PINVANE_DRIVER_ROW_NOTES "${note}")
  set_property(GLOBAL APPEND PROPERTY PINVANE_DRIVER_TARGETS ${target})
endfunction()

# A backend that this build leaves out, for the summary: its name and why.
function(pinvane_driver_left_out name note)
  set_property(GLOBAL APPEND PROPERTY PINVANE_DRIVER_LEFT_NAMES ${name})
  set_property(GLOBAL APPEND PROPERTY PINVANE_DRIVER_LEFT_NOTES "${note}")
endfunction()
