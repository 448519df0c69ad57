# Installation with the usual Linux layout, and the Debian package made from it by CPack.

include(GNUInstallDirs)

set(TAMBORO_DATA ${CMAKE_INSTALL_DATADIR}/tamboro)
set(TAMBORO_DOC ${CMAKE_INSTALL_DATADIR}/doc/tamboro)
set(TAMBORO_ICONS ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# The installed program finds its shared data from its own folder, so it works under any
# prefix, also one chosen only at `cmake --install` time.
file(RELATIVE_PATH TAMBORO_DATA_FROM_BIN
  "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_DATADIR}")
set_property(SOURCE src/commands/Locations.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "TAMBORO_DATA_FROM_BIN=\"${TAMBORO_DATA_FROM_BIN}\"")

install(TARGETS tamboro tamboro-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/sounds/ DESTINATION ${TAMBORO_DATA}/sounds
  FILES_MATCHING PATTERN "*.kit" PATTERN "*.wav" PATTERN "metro.nome")

# Menu entry, beat-file type and AppStream data.
install(FILES data/tamboro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/tamboro-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
  RENAME tamboro.xml)
configure_file(data/com.quorvane.Tamboro.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/data/com.quorvane.Tamboro.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/data/com.quorvane.Tamboro.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Icons: the drawings are SVG; the PNG sizes are rendered from them by the build.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(APP_ICON ${CMAKE_SOURCE_DIR}/data/icons/tamboro.svg)
set(ICON_PNGS)
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${CMAKE_BINARY_DIR}/data/icons/${size}x${size}/tamboro.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/data/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${APP_ICON}
    DEPENDS ${APP_ICON} VERBATIM)
  list(APPEND ICON_PNGS ${png})
  install(FILES ${png} DESTINATION ${TAMBORO_ICONS}/${size}x${size}/apps)
endforeach()
install(FILES ${APP_ICON} DESTINATION ${TAMBORO_ICONS}/scalable/apps)
install(FILES data/icons/application-x-tambo_beat_file.svg
  DESTINATION ${TAMBORO_ICONS}/scalable/mimetypes)

# Manual pages and the package's documents, compressed as Debian wants them (no time stamp,
# so every build gives the same bytes).
configure_file(data/debian/changelog.in ${CMAKE_BINARY_DIR}/data/changelog @ONLY)
set(GZIPPED)
foreach(source data/man/tamboro.1 data/man/tamboro-cli.1 ${CMAKE_BINARY_DIR}/data/changelog)
  get_filename_component(name ${source} NAME)
  get_filename_component(input ${source} ABSOLUTE)
  set(output ${CMAKE_BINARY_DIR}/data/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${input} ${output}
    DEPENDS ${input} VERBATIM)
  list(APPEND GZIPPED ${output})
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/data/tamboro.1.gz ${CMAKE_BINARY_DIR}/data/tamboro-cli.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/data/changelog.gz data/debian/copyright DESTINATION ${TAMBORO_DOC})

add_custom_target(install-data ALL DEPENDS ${ICON_PNGS} ${GZIPPED})

# The Debian package: tamboro_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tamboro)
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_CONTACT "Quorvane <tamboro@quorvane.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.quorvane.com)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The labels are laid out for Liberation Sans, which the libraries do not pull in; libsndfile
# and libarchive are opened at run time, so shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, libsndfile1, libarchive13")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard drum machine")
# CPack puts the summary above this text.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tamboro is a drum machine played with the computer keyboard. Nine letter
keys are nine drum pads; every hit sounds at once and is recorded into a
loop of one to sixteen bars, rounded to a quantize grid, while the loop
keeps playing with a tempo, one of ten grooves and a metronome.
.
Held keys add stutter, reverse and flanger; switches add overdrive and a
tempo-synchronised delay. Four drum kits are included, and users can add
kits of their own made of WAV files. Beats are saved as files and exported
as WAV audio or Standard MIDI Files; tamboro-cli does the exports without
a window.")
include(CPack)
