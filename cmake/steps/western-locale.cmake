# The dialogs' Wine tests once more on a Western system (code page 1252): their Japanese
# texts must come out the same whatever the system's own code page. They run alone: the
# same dialogs and player windows in two processes at once would share one desktop's
# focus and window list.
if(DECK_WIN32)
  foreach(dir discinfo player)
    if(TARGET wine_${dir}_tests)
      add_test(NAME wine_${dir}_tests_cp1252
               COMMAND ${CMAKE_COMMAND} -E env DECK_WINE_LANG=C.UTF-8 DECK_EXPECT_CODE_PAGE=1252
                       ${CMAKE_SOURCE_DIR}/scripts/wine-run $<TARGET_FILE:wine_${dir}_tests>
                       --gtest_output=xml:test-results/wine_${dir}_tests_cp1252.xml
               WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      set_tests_properties(wine_${dir}_tests_cp1252 PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE)
    endif()
  endforeach()
endif()
