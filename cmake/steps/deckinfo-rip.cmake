# deckinfo rip from outside: a whole disc to WAV files read back by Python's wave module
# and sox, natively over --image and (Windows tree) under Wine over an image drive.

find_program(DECK_PYTHON3 NAMES python3 REQUIRED)
if(TARGET deckinfo)
  set(deck_rip_test ${CMAKE_SOURCE_DIR}/tests/tools/deckinfo_rip.py)
  if(DECK_WIN32)
    set(deck_demo_cue ${DECK_DEMO_DIR}/demo.cue)
    add_test(NAME deckinfo_rip_wine
             COMMAND ${DECK_PYTHON3} ${deck_rip_test} --deckinfo $<TARGET_FILE:deckinfo> --cue ${deck_demo_cue}
                     --wine ${CMAKE_SOURCE_DIR}/scripts/wine-run --work ${CMAKE_BINARY_DIR}/deckinfo-rip)
    set_tests_properties(deckinfo_rip_wine PROPERTIES TIMEOUT 300)
  else()
    add_test(NAME deckinfo_rip
             COMMAND ${DECK_PYTHON3} ${deck_rip_test} --deckinfo $<TARGET_FILE:deckinfo>
                     --cue ${DECK_DEMO_DIR}/demo.cue --work ${CMAKE_BINARY_DIR}/deckinfo-rip)
    set_tests_properties(deckinfo_rip PROPERTIES TIMEOUT 120)
  endif()
endif()
