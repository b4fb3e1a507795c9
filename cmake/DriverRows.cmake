# The driver table is collected from the backends: each one adds the source that defines its row
# (a `const DriverRow` named ROW) to its library, and driver/table lists the rows in the order
# they were added.
function(pinvane_driver_row target source row)
  target_sources(${target} PRIVATE ${source})
  set_property(GLOBAL APPEND PROPERTY PINVANE_DRIVER_ROWS ${row})
  set_property(GLOBAL APPEND PROPERTY PINVANE_DRIVER_TARGETS ${target})
endfunction()
