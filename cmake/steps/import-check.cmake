# The programs load on Windows 95 OSR2 and NT 4.0 only if they import nothing newer:
# their import tables are checked against tests/imports/system-exports.tsv, and a fixture
# with newer imports shows the check rejects them.
if(DECK_WIN32)
  set(deck_imports ${CMAKE_SOURCE_DIR}/tests/imports)
  add_executable(import_check_fixture ${deck_imports}/NewerImports.cpp)
  add_test(NAME import_table
           COMMAND ${deck_imports}/check-imports --objdump ${CMAKE_OBJDUMP}
                   --table ${deck_imports}/system-exports.tsv $<TARGET_FILE:deckplay> $<TARGET_FILE:deckinfo>)
  add_test(NAME import_table_rejects_newer
           COMMAND ${deck_imports}/check-imports --objdump ${CMAKE_OBJDUMP}
                   --table ${deck_imports}/system-exports.tsv
                   --expect-rejected GetTickCount64,GetNativeSystemInfo $<TARGET_FILE:import_check_fixture>)
endif()

# Metrics, flags, styles, messages and structure sizes newer than those systems load fine
# and fail quietly there: the known ones may be used only where their fallback lives.
if(DECK_WIN32)
  set(deck_product_sources app cdrom discinfo imagedrive platform player skin ui wavexport tools/deckinfo)
  add_test(NAME newer_features
           COMMAND ${CMAKE_SOURCE_DIR}/tests/imports/check-features --table ${CMAKE_SOURCE_DIR}/tests/imports/newer-features.tsv
                   --root ${CMAKE_SOURCE_DIR} ${deck_product_sources})
  add_test(NAME newer_features_rejected
           COMMAND ${CMAKE_SOURCE_DIR}/tests/imports/check-features --table ${CMAKE_SOURCE_DIR}/tests/imports/newer-features.tsv
                   --root ${CMAKE_SOURCE_DIR} --expect-rejected SM_CXVIRTUALSCREEN,TTM_POPUP tests/imports/NewerFeatures.cpp)
endif()
