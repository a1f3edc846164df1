# deckinfo, the player and the seam under Wine set to report Windows 98, NT 4.0, XP and 10 in turn.
if(DECK_WIN32)
  # The shipped programs where the tree makes a release: stripped, as a user gets them.
  if(DECK_RELEASE_DIR)
    set(deck_family_programs ${DECK_RELEASE_DIR})
  else()
    set(deck_family_programs ${CMAKE_BINARY_DIR})
  endif()
  add_test(NAME windows_families
           COMMAND ${CMAKE_SOURCE_DIR}/tests/families/run-families ${CMAKE_BINARY_DIR}
                   ${DECK_DEMO_DIR}/demo.cue ${deck_family_programs})
  set_tests_properties(windows_families PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine_desktop)
endif()
