# Run by `cmake --install` after the window's files are in place: the desktop's caches learn
# of the .qpk file type, the menu entry and the icons at once, as a Debian package's
# triggers would do. Not when installing into a staging folder (DESTDIR, or CPack's own):
# there the package's installation does it on the real system.
if(NOT "$ENV{DESTDIR}" STREQUAL "" OR CMAKE_INSTALL_PREFIX MATCHES "/_CPack_Packages/")
  return()
endif()
set(share "${CMAKE_INSTALL_PREFIX}/share")
foreach(step "update-mime-database;${share}/mime" "update-desktop-database;-q;${share}/applications"
             "gtk-update-icon-cache;-q;-t;-f;${share}/icons/hicolor")
  list(GET step 0 tool)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    message(STATUS "Not found: ${tool} (the desktop finds the new files at its next update)")
    continue()
  endif()
  list(SUBLIST step 1 -1 arguments)
  message(STATUS "Updating: ${tool} ${arguments}")
  execute_process(COMMAND ${found_${tool}} ${arguments} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(WARNING "${tool} failed (${status}); run it by hand: ${tool} ${arguments}")
  endif()
endforeach()
