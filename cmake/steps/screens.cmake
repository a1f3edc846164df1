# The screens tool draws the face from the real artwork, so it carries the resources.
if(DECK_WIN32 AND TARGET screens)
  target_sources(screens PRIVATE $<TARGET_OBJECTS:deck_resources>)
  target_link_options(screens PRIVATE -municode)
endif()

# Review pictures of the face: cmake --build build/win32 --target face_screens
if(DECK_WIN32 AND TARGET screens)
  add_custom_target(face_screens COMMAND ${CMAKE_SOURCE_DIR}/tools/screens/render DEPENDS screens USES_TERMINAL)
endif()
