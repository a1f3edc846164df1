# deckinfo over image drives with read offsets and damage, against AccurateRip responses
# whose checksums come from whipper's accuraterip-checksum (natively, over --image).

find_program(DECK_PYTHON3 NAMES python3 REQUIRED)
if(TARGET deckinfo AND NOT DECK_WIN32)
  add_test(NAME deckinfo_accurate
           COMMAND ${DECK_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/tools/deckinfo_accurate.py --deckinfo $<TARGET_FILE:deckinfo>
                   --cue ${DECK_DEMO_DIR}/demo.cue --work ${CMAKE_BINARY_DIR}/deckinfo-accurate)
  set_tests_properties(deckinfo_accurate PROPERTIES TIMEOUT 180)
endif()
