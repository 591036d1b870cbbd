# palimar_add_library(NAME name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One static library: target palimar_<name>, alias palimar::<name>. Its users include
# its headers by folder ("intake/panel_picture.h"); it gets our warnings. PUBLIC_LIBS
# only for what its headers expose.
function(palimar_add_library)
  cmake_parse_arguments(arg "" "NAME" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  set(target palimar_${arg_NAME})
  add_library(${target} STATIC ${arg_SOURCES})
  add_library(palimar::${arg_NAME} ALIAS ${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target}
    PUBLIC ${arg_PUBLIC_LIBS}
    PRIVATE palimar::warnings ${arg_PRIVATE_LIBS})
endfunction()
