# deckinfo over the demo disc: the tool's commands end to end (host tree only).

# The demo disc is made by the build (demo.cmake) before any test runs.
if(NOT DECK_WIN32 AND TARGET deckinfo)
  set(deck_demo_cue ${DECK_DEMO_DIR}/demo.cue)
  set(deck_info_out ${CMAKE_BINARY_DIR}/deckinfo-test)
  file(MAKE_DIRECTORY ${deck_info_out})
  function(deck_info_test name regex)
    add_test(NAME deckinfo_${name} COMMAND deckinfo ${ARGN})
    set_tests_properties(deckinfo_${name} PROPERTIES PASS_REGULAR_EXPRESSION "${regex}" TIMEOUT 120)
  endfunction()
  deck_info_test(drives "\"driveLetter\":3,\"letter\":\"D:\",\"transports\":7" drives --image ${deck_demo_cue} --json)
  deck_info_test(toc "\"trackCount\":5,\"endOfDisc\":9900" toc --image ${deck_demo_cue} --json)
  deck_info_test(cdtext "\"block\":1,\"doubleByte\":1,\"hex\":\"8D6082CC939482E8\",\"text\":\"港の灯り\"" cdtext --image ${deck_demo_cue} --json)
  deck_info_test(status "\"state\":4" status --image ${deck_demo_cue} --json)
  deck_info_test(read "\"bytes\":30576,\"readMethod\":3" read --image ${deck_demo_cue} --lba 0 --count 13
                 --out ${deck_info_out}/track1.raw --json)
  # Failures end non-zero with one line on the error stream.
  function(deck_info_fails name)
    add_test(NAME deckinfo_fails_${name} COMMAND deckinfo ${ARGN})
    set_tests_properties(deckinfo_fails_${name} PROPERTIES WILL_FAIL TRUE TIMEOUT 120)
  endfunction()
  deck_info_fails(no_such_drive toc --image ${deck_demo_cue} --drive 4)
  deck_info_fails(read_without_count read --image ${deck_demo_cue} --lba 0 --out ${deck_info_out}/x.raw)
  deck_info_fails(unknown_command nosuchcommand)
  deck_info_fails(missing_sheet toc --image ${deck_info_out}/missing.cue)
endif()
