# deckinfo.exe carries the same version information as the player (resources/version.rc).
if(DECK_WIN32 AND TARGET deckinfo)
  target_sources(deckinfo PRIVATE ${CMAKE_SOURCE_DIR}/resources/deckinfo.rc)
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/resources/deckinfo.rc APPEND PROPERTY OBJECT_DEPENDS
               ${CMAKE_SOURCE_DIR}/resources/version.rc ${CMAKE_BINARY_DIR}/generated/DeckVersion.h)
endif()
