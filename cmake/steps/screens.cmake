# The screens tool draws the face from the real artwork, so it carries the resources.
if(DECK_WIN32 AND TARGET screens)
  target_sources(screens PRIVATE $<TARGET_OBJECTS:deck_resources>)
  target_link_options(screens PRIVATE -municode)
endif()
