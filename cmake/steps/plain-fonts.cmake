# The dialogs' and tooltips' fonts once more in a Wine prefix without the Japanese font
# substitutes on a Western system (code page 1252), as an English Windows without the
# Japanese fonts' names.
if(DECK_WIN32 AND TARGET wine_player_tests)
  add_test(NAME wine_player_tests_no_font_substitutes
           COMMAND ${CMAKE_COMMAND} -E env DECK_WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-no-substitutes
                   DECK_WINE_FONT_SUBSTITUTES=0 DECK_EXPECT_NO_FONT_SUBSTITUTES=1 DECK_WINE_LANG=C.UTF-8
                   ${CMAKE_SOURCE_DIR}/scripts/wine-run $<TARGET_FILE:wine_player_tests> --gtest_filter=JapaneseFont.*
                   --gtest_output=xml:test-results/wine_player_tests_no_font_substitutes.xml
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(wine_player_tests_no_font_substitutes PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE)
endif()
