# Read by cpack for every generator it runs.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_WAVELORE_INSTALLED_LAYOUT)
  message(FATAL_ERROR "This build was configured with WAVELORE_INSTALLED_LAYOUT=OFF: its wavelore keeps the "
                      "user's files beside itself, which a system-wide package must not do.")
endif()
