# libcdio as an independent CD-TEXT decoder for the oracle tests (host tree only).
# Without it the tests still build and compare only the project's own decoder.
if(NOT DECK_WIN32 AND TARGET native_cdtext_oracle_tests)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(CDIO QUIET IMPORTED_TARGET libcdio)
  endif()
  if(CDIO_FOUND)
    target_link_libraries(native_cdtext_oracle_tests PRIVATE PkgConfig::CDIO)
    target_compile_definitions(native_cdtext_oracle_tests PRIVATE DECK_HAVE_LIBCDIO=1)
  else()
    message(STATUS "libcdio not found: CD-TEXT oracle tests compare only the project's decoder")
  endif()
endif()
