# Debian's hardening flags for the program's own targets, as dpkg-buildflags gives them with
# every hardening feature on (stack protector, format checks, _FORTIFY_SOURCE, PIE, full
# RELRO with immediate binding, control-flow protection). Only the hardening part is taken:
# optimisation, debug information and path mapping stay the build type's.
option(WAVELORE_HARDENING "Build with Debian's hardening flags (dpkg-buildflags), as the .deb needs" ON)
find_program(WAVELORE_DPKG_BUILDFLAGS dpkg-buildflags)
if(WAVELORE_HARDENING AND NOT WAVELORE_SANITIZE AND NOT WAVELORE_TSAN AND WAVELORE_DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=
              ${WAVELORE_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*|ffile-prefix-map=.*|fdebug-prefix-map=.*|Wdate-time)$")
    set(hardening_${kind} ${flags})
  endforeach()
  # _FORTIFY_SOURCE needs optimisation; a Debug build would only warn about it.
  list(FILTER hardening_CPPFLAGS EXCLUDE REGEX "^-D_FORTIFY_SOURCE")
  target_compile_options(wavelore_flags INTERFACE ${hardening_CPPFLAGS} ${hardening_CXXFLAGS}
                         $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  target_link_options(wavelore_flags INTERFACE ${hardening_LDFLAGS})
  message(STATUS "Hardening flags: ${hardening_CPPFLAGS} ${hardening_CXXFLAGS} ${hardening_LDFLAGS}")
endif()
