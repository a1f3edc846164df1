# deckinfo from outside: its failure cases, exit codes and output files, and a Latin-1
# CD-TEXT block beside a Japanese one, natively and (Windows tree) under Wine.

find_program(DECK_PYTHON3 NAMES python3 REQUIRED)
if(TARGET deckinfo)
  set(deck_edges ${CMAKE_SOURCE_DIR}/tests/tools/deckinfo_edges.py)
  if(DECK_WIN32)
    add_test(NAME deckinfo_edges_wine
             COMMAND ${DECK_PYTHON3} ${deck_edges} --deckinfo $<TARGET_FILE:deckinfo>
                     --wine ${CMAKE_SOURCE_DIR}/scripts/wine-run --work ${CMAKE_BINARY_DIR}/deckinfo-edges)
    set_tests_properties(deckinfo_edges_wine PROPERTIES TIMEOUT 300)
  else()
    add_test(NAME deckinfo_edges
             COMMAND ${DECK_PYTHON3} ${deck_edges} --deckinfo $<TARGET_FILE:deckinfo>
                     --work ${CMAKE_BINARY_DIR}/deckinfo-edges)
    set_tests_properties(deckinfo_edges PROPERTIES TIMEOUT 120)
  endif()
endif()
