# deckinfo and the seam under Wine set to report Windows 98, NT 4.0, XP and 10 in turn.
if(DECK_WIN32)
  add_test(NAME windows_families
           COMMAND ${CMAKE_SOURCE_DIR}/tests/families/run-families ${CMAKE_BINARY_DIR}
                   ${DECK_DEMO_DIR}/demo.cue)
  set_tests_properties(windows_families PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine_desktop)
endif()
