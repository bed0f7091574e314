# Installing on Linux, and the Debian package made from the same rules:
#   cmake --install build [--prefix DIR]
#   cmake --build build --target package     -> build/molvane_<version>_<arch>.deb
#
# <prefix>/lib/molvane/   molvane, molvane-setup, "Molvane Help.chm" (the program looks for its
#                         help beside itself)
# <prefix>/bin/molvane    the launcher the menu entry starts: the installer's duty for this user,
#                         then the program
# <prefix>/share/         the menu entry, the AppStream description, the icons (res/); the
#                         manual pages, the changelog and the copyright file (res/man, res/deb)

install(TARGETS molvane-setup RUNTIME DESTINATION ${MOLVANE_INSTALL_DIR})

file(RELATIVE_PATH MOLVANE_BIN_TO_PROGRAM /prefix/bin /prefix/${MOLVANE_INSTALL_DIR})
configure_file(${PROJECT_SOURCE_DIR}/setup/molvane.sh.in
               ${CMAKE_CURRENT_BINARY_DIR}/launcher/molvane @ONLY)
install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/launcher/molvane DESTINATION bin)

# Compressed as Debian wants them: gzip at its best, with neither a name nor a time inside, so
# that the same sources give the same bytes.
function(molvane_gzip source out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  execute_process(COMMAND gzip -9 -n -c ${source} OUTPUT_FILE ${out} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${source}")
  endif()
endfunction()

# The pages themselves are made from the version in CMakeLists.txt, for every Linux build.
set(doc_dir ${MOLVANE_DOC_DIR})
foreach(page molvane molvane-setup)
  molvane_gzip(${doc_dir}/${page}.1 ${doc_dir}/${page}.1.gz)
  install(FILES ${doc_dir}/${page}.1.gz DESTINATION share/man/man1)
endforeach()
# A package of our own making (no Debian revision) keeps its changelog as changelog.gz.
molvane_gzip(${PROJECT_SOURCE_DIR}/res/deb/changelog ${doc_dir}/changelog.gz)
install(FILES ${doc_dir}/changelog.gz ${PROJECT_SOURCE_DIR}/res/deb/copyright
        DESTINATION share/doc/molvane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME molvane)
set(CPACK_PACKAGE_VENDOR Zarnet)
set(CPACK_PACKAGE_CONTACT "Zarnet <molvane@example.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "iTunes library switcher")
# Lines of the package's long description, as dpkg shows them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Molvane keeps up to five separate iTunes libraries and lets you choose which"
  "of them iTunes works with. Each library lives in a folder of its own beside"
  "the iTunes folder; making a library active copies its files into the iTunes"
  "folder, where iTunes finds them the next time it starts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.example.com/molvane)
# The libraries the two programs link against, as Debian's own packages (Qt 6 among them).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The help button and the web link go through xdg-open; the help is a CHM file. The window is
# laid out for the fonts its layouts name as fallbacks.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "xdg-utils, xchm | kchmviewer, fonts-liberation2, fonts-dejavu-core, fonts-dejavu-extra")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
