# The release a user downloads: this tree's programs (optimised: -O2, with debug
# information) stripped, their debug information in separate files beside them, the
# user's guides and a SHA-256 list, in build/dist/deckplay-VERSION/ and its .zip.
# The tests then run the shipped bytes: the families and the checks of tests/release.
# DECK_RELEASE_DIR (CMakeLists.txt) is set only in a tree that makes the release.
if(DECK_WIN32 AND DECK_RELEASE_DIR)
  set(deck_release_dir ${DECK_RELEASE_DIR})
  set(deck_guides ${CMAKE_SOURCE_DIR}/docs/guide-ja.md ${CMAKE_SOURCE_DIR}/docs/guide-en.md)
  add_custom_command(
    OUTPUT ${deck_release_dir}.zip
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/make-release --objcopy ${CMAKE_OBJCOPY} --out ${deck_release_dir}
            --guide-ja ${CMAKE_SOURCE_DIR}/docs/guide-ja.md --guide-en ${CMAKE_SOURCE_DIR}/docs/guide-en.md
            $<TARGET_FILE:deckplay> $<TARGET_FILE:deckinfo>
    DEPENDS deckplay deckinfo ${deck_guides} ${CMAKE_SOURCE_DIR}/scripts/make-release
    COMMENT "Packing deckplay-${DECK_VERSION}.zip"
    VERBATIM)
  add_custom_target(release ALL DEPENDS ${deck_release_dir}.zip)

  add_executable(release_version_reader ${CMAKE_SOURCE_DIR}/tests/release/VersionReader.cpp)
  target_link_libraries(release_version_reader PRIVATE version)
  add_test(NAME release_package
           COMMAND ${DECK_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/release/check_release.py
                 --zip ${deck_release_dir}.zip --folder ${deck_release_dir} --version ${DECK_VERSION}
                 --objdump ${CMAKE_OBJDUMP} --windres ${CMAKE_RC_COMPILER}
                 --imports ${CMAKE_SOURCE_DIR}/tests/imports
                 --wine ${CMAKE_SOURCE_DIR}/scripts/wine-run --reader $<TARGET_FILE:release_version_reader>
                 --work ${CMAKE_BINARY_DIR}/release-check)
  set_tests_properties(release_package PROPERTIES TIMEOUT 300)
endif()
