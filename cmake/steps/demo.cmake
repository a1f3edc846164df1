# Build steps of the image drives: the Unicode -> code page 932 table of the portable
# converter (both trees), and the demo disc image (host tree only).

find_program(DECK_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT DECK_PYTHON3)
  find_program(DECK_PYTHON3 NAMES python3 REQUIRED)
endif()

set(deck_cp932_table ${CMAKE_BINARY_DIR}/generated/Cp932Table.cpp)
add_custom_command(
  OUTPUT ${deck_cp932_table}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${DECK_PYTHON3} ${CMAKE_SOURCE_DIR}/imagedrive/tables/make_cp932_table.py ${deck_cp932_table}
  DEPENDS ${CMAKE_SOURCE_DIR}/imagedrive/tables/make_cp932_table.py
  COMMENT "Generating the code page 932 table"
  VERBATIM)
target_sources(deck_imagedrive PRIVATE ${deck_cp932_table})

if(NOT DECK_WIN32 AND TARGET demodisc)
  set(deck_demo_dir ${DECK_DEMO_DIR})
  add_custom_command(
    OUTPUT ${deck_demo_dir}/demo.cue ${deck_demo_dir}/demo.bin ${deck_demo_dir}/demo.cdt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${deck_demo_dir}
    COMMAND demodisc ${deck_demo_dir}
    DEPENDS demodisc
    COMMENT "Generating the demo disc"
    VERBATIM)
  add_custom_target(demo_disc ALL DEPENDS ${deck_demo_dir}/demo.cue)
endif()
