# Web picture sources: stock-photo ids and addresses, the asynchronous download and
# its retrying driver, the browser display script. Qt Network, no Gui: the
# command-line tool links it without the decoders.
add_library(palimar_web_sources STATIC
  ${CMAKE_CURRENT_LIST_DIR}/browser_display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/photo_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/photo_stepper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_download.cpp
)
add_library(palimar::web_sources ALIAS palimar_web_sources)
target_include_directories(palimar_web_sources PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(palimar_web_sources
  PUBLIC palimar::conversion Qt6::Core Qt6::Network
  PRIVATE palimar::warnings)
