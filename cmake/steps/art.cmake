# Skin artwork: the native tree runs the generator (tools/artgen) into build/native/art and
# writes review sheets to build/screens; the Win32 tree compiles those files into the
# resources. The stamp lists every output and changes whenever the generator runs.
if(NOT DECK_WIN32)
  set(DECK_ART_DIR ${CMAKE_BINARY_DIR}/art)
  get_filename_component(DECK_SCREENS_DIR ${CMAKE_BINARY_DIR}/../screens ABSOLUTE)
  add_custom_command(
    OUTPUT ${DECK_ART_DIR}/art.stamp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DECK_ART_DIR} ${DECK_SCREENS_DIR}
    COMMAND artgen ${DECK_ART_DIR} ${DECK_SCREENS_DIR}
    DEPENDS artgen
    COMMENT "Drawing the skin artwork"
    VERBATIM)
  add_custom_target(art ALL DEPENDS ${DECK_ART_DIR}/art.stamp)
  if(TARGET native_art_tests)
    add_dependencies(native_art_tests art)
    target_compile_definitions(native_art_tests PRIVATE
      DECK_ART_DIR="${DECK_ART_DIR}" DECK_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources")
  endif()
else()
  if(NOT DECK_NATIVE_DIR)
    message(FATAL_ERROR "The Win32 tree needs -DDECK_NATIVE_DIR=<native build> for the artwork")
  endif()
  target_include_directories(deck_resources PRIVATE ${DECK_NATIVE_DIR}/art)
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/resources/deckplay.rc APPEND PROPERTY
               OBJECT_DEPENDS ${DECK_NATIVE_DIR}/art/art.stamp ${CMAKE_SOURCE_DIR}/resources/art.rc)
endif()
