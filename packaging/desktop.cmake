# The window as a desktop application: its entry, its icon in the hicolor theme (the
# drawing, and bitmaps of it for the sizes desktops look for first) and its AppStream
# metainfo for software centres.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

install(FILES ${PALIMAR_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${PALIMAR_APP_ID}.metainfo.xml.in ${PALIMAR_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${PALIMAR_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(icon_source ${CMAKE_CURRENT_SOURCE_DIR}/${PALIMAR_APP_ID}.svg)
set(icon_theme ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${icon_source} DESTINATION ${icon_theme}/scalable/apps)
set(icon_bitmaps)
foreach(size 48 128 256)
  set(bitmap ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}/${PALIMAR_APP_ID}.png)
  add_custom_command(OUTPUT ${bitmap}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${bitmap} ${icon_source}
    DEPENDS ${icon_source}
    VERBATIM)
  list(APPEND icon_bitmaps ${bitmap})
  install(FILES ${bitmap} DESTINATION ${icon_theme}/${size}x${size}/apps)
endforeach()
add_custom_target(palimar_icons ALL DEPENDS ${icon_bitmaps})
