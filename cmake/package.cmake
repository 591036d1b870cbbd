# `cmake --build build --target package` makes the Debian package of what the install
# rules put in place (packaging/CMakeLists.txt), under /usr.
set(PALIMAR_MAINTAINER "Palimar maintainers <maintainers@palimar.org>" CACHE STRING
    "Maintainer named by the Debian package")
set(PALIMAR_DEBIAN_REVISION 1)

# The packaging changelog and the metainfo's releases must name the version being built.
file(STRINGS packaging/debian/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^palimar \\(${PROJECT_VERSION}-${PALIMAR_DEBIAN_REVISION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog does not start with version "
                      "${PROJECT_VERSION}-${PALIMAR_DEBIAN_REVISION}: ${changelog_head}")
endif()
file(READ packaging/${PALIMAR_APP_ID}.metainfo.xml.in metainfo)
if(NOT metainfo MATCHES "<release version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "packaging/${PALIMAR_APP_ID}.metainfo.xml.in has no release ${PROJECT_VERSION}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME palimar)
set(CPACK_PACKAGE_VENDOR "The Palimar developers")
set(CPACK_PACKAGE_CONTACT "${PALIMAR_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pictures into frames for a six-colour e-paper panel")
# Wrapped as Debian's control file wants it; an empty line separates paragraphs.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Palimar fits a picture onto the 1600 x 1200 canvas of a six-colour e-paper"
  "panel, dithers it to the panel's colours, packs it into the panel's frame file"
  "and sends it to the panel's ESP32 controller.")
if(PALIMAR_BUILD_GUI)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "\n\n"
    "The package holds the window (palimar), the command-line tool (palimar-cli)\n"
    "with a systemd user unit for an unattended picture frame, and a panel emulator\n"
    "(palimar-panel) to try them without a panel.")
else()
  string(APPEND CPACK_PACKAGE_DESCRIPTION "\n\n"
    "The package holds the command-line tool (palimar-cli) with a systemd user unit\n"
    "for an unattended picture frame, and a panel emulator (palimar-panel) to try it\n"
    "without a panel.")
endif()
# Installed under DESTDIR with the prefix /usr, so that paths written at install time
# (the unit's) name /usr whatever prefix the build was configured with.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PALIMAR_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PALIMAR_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the programs load at run time rather than link, which dpkg-shlibdeps cannot see:
# the TIFF reader is a Qt image plugin, and libheif is opened with the first HEIF picture.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins, libheif1")
if(PALIMAR_BUILD_GUI)
  # Without it the window runs through XWayland on a Wayland desktop, where it cannot
  # name its desktop entry.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
endif()

include(CPack)
