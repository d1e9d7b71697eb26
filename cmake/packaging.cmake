# Installation and the Debian package (cpack -G DEB): the programs, the desktop entry, its icon
# and AppStream metainfo, the manual pages, the bash completion and the documents Debian asks
# for. Dependencies on shared libraries come from dpkg-shlibdeps; pcscd is added by hand, as the
# programs reach it only through a socket, and so is fonts-dejavu-core, the font with Cyrillic
# letters that zkv-tokenctl's report embeds in its PDF.
include(GNUInstallDirs)

set(zkv_programs)
foreach(program zkv-tokens zkv-tokenctl)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
        list(APPEND zkv_programs ${program})
    endif()
endforeach()
# strip leaves the compilers' .comment section (their version strings); the installed
# programs do without it.
install(CODE "
    foreach(program ${zkv_programs})
        execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()")

install(FILES ${PROJECT_SOURCE_DIR}/packaging/zkv-tokens.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/zkv-tokens.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/zkv-tokenctl.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zkv-tokenctl)

# The package's changelog and the metainfo's releases come from CHANGELOG.md.
set(zkv_packaging ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${zkv_packaging})
foreach(kind debian appstream)
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/packaging/changelog-from-md ${kind}
                            ${PROJECT_SOURCE_DIR}/CHANGELOG.md
                    OUTPUT_VARIABLE zkv_changelog_${kind} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(WRITE ${zkv_packaging}/changelog "${zkv_changelog_debian}")
set(ZKV_APPSTREAM_RELEASES "${zkv_changelog_appstream}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/org.example.zkv_tokens.metainfo.xml.in
               ${zkv_packaging}/org.example.zkv_tokens.metainfo.xml @ONLY)
install(FILES ${zkv_packaging}/org.example.zkv_tokens.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/packaging/changelog-from-md)

# The manual pages name the version. Debian wants them and the changelog compressed, without a
# time stamp in the gzip header.
foreach(page zkv-tokens.1 zkv-tokenctl.1)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/${page} ${zkv_packaging}/${page} @ONLY)
endforeach()
foreach(document changelog zkv-tokens.1 zkv-tokenctl.1)
    execute_process(COMMAND gzip -n -9 -c ${zkv_packaging}/${document}
                    OUTPUT_FILE ${zkv_packaging}/${document}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${zkv_packaging}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zkv-tokens)
install(FILES ${zkv_packaging}/zkv-tokens.1.gz ${zkv_packaging}/zkv-tokenctl.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zkv-tokens)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ZKV700 token configurator developers <zkv-tokens@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configurator of ZKV700 measuring device tokens")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop tool with which a service technician prepares the USB security\n"
    "tokens that carry the configuration of a ZKV700-family measuring device:\n"
    "boards, their sensors' parameter records, the token's name and its\n"
    "formatting. Its command-line companion zkv-tokenctl backs up, restores,\n"
    "clones and compares tokens. Both reach the tokens through PC/SC (pcscd).\n"
    "The user interface is Russian.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "pcscd, fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
# Files under /etc are the administrator's: an upgrade keeps their changes.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/conffiles)
include(CPack)
