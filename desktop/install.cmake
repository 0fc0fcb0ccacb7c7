# The desktop install (`cmake --install`) and its Debian package (`cpack`, `make package`).
# The binary goes into its own folder under lib/games, the media into the game folder under
# share/games (the working directory the launcher gives it), the launcher into games/.
include(GNUInstallDirs)
set(SKYSCREE_INSTALL_GAMESDIR games CACHE PATH
  "Folder of the launcher, and name of the games folders under lib/ and share/")
# What whoever publishes the game sets once: its web address and its AppStream id (reversed
# domain name), which names the desktop entry and the metainfo.
set(SKYSCREE_HOMEPAGE "https://skyscree.example" CACHE STRING
  "Web address of the game; its screenshots are under screenshots/ there")
set(SKYSCREE_APPSTREAM_ID "example.skyscree.skyscree" CACHE STRING
  "AppStream id of the game: the names of its desktop entry and metainfo")

set(INSTALL_BINARY_DIR lib/${SKYSCREE_INSTALL_GAMESDIR}/skyscree)
set(INSTALL_GAME_DIR ${CMAKE_INSTALL_DATAROOTDIR}/${SKYSCREE_INSTALL_GAMESDIR}/skyscree)

# The launcher finds the game from its own place, so the paths in it are relative.
set(launcher_dir ${CMAKE_INSTALL_PREFIX}/${SKYSCREE_INSTALL_GAMESDIR})
file(RELATIVE_PATH LAUNCHER_TO_DATA ${launcher_dir} ${CMAKE_INSTALL_PREFIX}/${INSTALL_GAME_DIR})
file(RELATIVE_PATH LAUNCHER_TO_BINARY ${launcher_dir}
  ${CMAKE_INSTALL_PREFIX}/${INSTALL_BINARY_DIR}/skyscree)
set(DESKTOP_OUT ${CMAKE_BINARY_DIR}/desktop)
configure_file(${CMAKE_CURRENT_LIST_DIR}/skyscree.in ${DESKTOP_OUT}/skyscree @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/skyscree.metainfo.xml.in
  ${DESKTOP_OUT}/${SKYSCREE_APPSTREAM_ID}.metainfo.xml @ONLY)

# The man page and the changelog with the project's version in them (the changelog's newest
# entry is @PROJECT_VERSION@); Debian wants them compressed, without a time stamp.
foreach(file skyscree.6 changelog)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${file} ${DESKTOP_OUT}/${file} @ONLY)
  add_custom_command(OUTPUT ${DESKTOP_OUT}/${file}.gz
    COMMAND gzip -9n -c ${DESKTOP_OUT}/${file} > ${DESKTOP_OUT}/${file}.gz
    DEPENDS ${DESKTOP_OUT}/${file})
endforeach()
add_custom_target(desktop_docs ALL DEPENDS ${DESKTOP_OUT}/skyscree.6.gz ${DESKTOP_OUT}/changelog.gz)

install(TARGETS skyscree RUNTIME DESTINATION ${INSTALL_BINARY_DIR})
install(PROGRAMS ${DESKTOP_OUT}/skyscree DESTINATION ${SKYSCREE_INSTALL_GAMESDIR})
install(FILES ${MEDIA_FILES} DESTINATION ${INSTALL_GAME_DIR}/data)
# The package depends on fonts-liberation, so the font is the system's own, not a copy.
file(CREATE_LINK ${FONT_FILE} ${DESKTOP_OUT}/arial.ttf SYMBOLIC)
install(FILES ${DESKTOP_OUT}/arial.ttf DESTINATION ${INSTALL_GAME_DIR}/data)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/skyscree.desktop
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications RENAME ${SKYSCREE_APPSTREAM_ID}.desktop)
install(FILES ${DESKTOP_OUT}/${SKYSCREE_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
foreach(icon ${ICON_FILES})
  string(REGEX MATCH "-([0-9]+)\\.png$" _ "${icon}")
  set(size ${CMAKE_MATCH_1})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
    RENAME skyscree.png)
endforeach()
install(FILES ${DESKTOP_OUT}/skyscree.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${DESKTOP_OUT}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skyscree)
set(CPACK_PACKAGE_CONTACT "SKYSCREE maintainers <maintainers@users.noreply.c-seed-d687026c.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game of climbing piles of falling rocks")
set(CPACK_PACKAGE_DESCRIPTION "Rocks fall one at a time into fixed columns and pile up. Walk, jump and climb
the piles to reach the exit door near the top of the screen. A falling rock
that touches you costs a life; a rock that would come to rest at the door's
height explodes instead. Played with the keyboard or a gamepad.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${SKYSCREE_HOMEPAGE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries' packages come from the binary itself; the font is read as a file.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
