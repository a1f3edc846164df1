# Build steps: both directions of code page 932 for the text codec (both trees), and the
# demo disc image (host tree only).

find_program(DECK_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT DECK_PYTHON3)
  find_program(DECK_PYTHON3 NAMES python3 REQUIRED)
endif()

set(deck_cp932_tables ${CMAKE_BINARY_DIR}/generated/Cp932Tables.cpp)
add_custom_command(
  OUTPUT ${deck_cp932_tables}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${DECK_PYTHON3} ${CMAKE_SOURCE_DIR}/platform/tables/make_cp932_tables.py ${deck_cp932_tables}
  DEPENDS ${CMAKE_SOURCE_DIR}/platform/tables/make_cp932_tables.py
  COMMENT "Generating the code page 932 tables"
  VERBATIM)
target_sources(deck_platform PRIVATE ${deck_cp932_tables})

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
