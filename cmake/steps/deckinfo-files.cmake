# deckinfo's writing commands against the user's files: outputs that are inputs, targets
# that are not regular files, failing and interrupted runs over existing files, natively
# and (Windows tree) under Wine, where a helper delivers the console events Wine never sends.

find_program(DECK_PYTHON3 NAMES python3 REQUIRED)
if(TARGET deckinfo)
  set(deck_files_test ${CMAKE_SOURCE_DIR}/tests/tools/deckinfo_files.py)
  if(DECK_WIN32)
    add_test(NAME deckinfo_files_wine
             COMMAND ${DECK_PYTHON3} ${deck_files_test} --deckinfo $<TARGET_FILE:deckinfo>
                     --wine ${CMAKE_SOURCE_DIR}/scripts/wine-run --consoleevent $<TARGET_FILE:consoleevent>
                     --work ${CMAKE_BINARY_DIR}/deckinfo-files)
    set_tests_properties(deckinfo_files_wine PROPERTIES TIMEOUT 600)
  else()
    add_test(NAME deckinfo_files
             COMMAND ${DECK_PYTHON3} ${deck_files_test} --deckinfo $<TARGET_FILE:deckinfo>
                     --work ${CMAKE_BINARY_DIR}/deckinfo-files)
    set_tests_properties(deckinfo_files PROPERTIES TIMEOUT 120)
  endif()
endif()
