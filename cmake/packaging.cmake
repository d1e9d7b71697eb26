# Installation and the Debian package (cpack -G DEB): the program, its desktop entry, its icon
# and the documents Debian asks for. Dependencies on shared libraries come from dpkg-shlibdeps;
# pcscd is added by hand, as the program reaches it only through a socket.
include(GNUInstallDirs)

if(TARGET zkv-tokens)
    install(TARGETS zkv-tokens RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/zkv-tokens.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/zkv-tokens.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Debian wants the changelog and the manual page compressed, without a time stamp in the gzip
# header.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
foreach(document changelog zkv-tokens.1)
    execute_process(COMMAND gzip -n -9 -c ${PROJECT_SOURCE_DIR}/packaging/${document}
                    OUTPUT_FILE ${PROJECT_BINARY_DIR}/packaging/${document}.gz
                    COMMAND_ERROR_IS_FATAL ANY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${PROJECT_SOURCE_DIR}/packaging/${document})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zkv-tokens)
install(FILES ${PROJECT_BINARY_DIR}/packaging/zkv-tokens.1.gz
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
    "formatting. It reaches the tokens through PC/SC (pcscd). The user\n"
    "interface is Russian.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS pcscd)
set(CPACK_STRIP_FILES ON)
# Files under /etc are the administrator's: an upgrade keeps their changes.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/conffiles)
include(CPack)
