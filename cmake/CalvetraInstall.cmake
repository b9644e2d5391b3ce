# `cmake --install <build> --prefix <folder>` makes <folder> a program folder: the programs,
# Data/ (owner-only) with the delivered data, Wavs/ with the spoken prompts, desktop entries
# with icons for Calvetra and Start, and the systemd user unit that runs the recorder and
# brings it back after a crash. No database password is installed: `calvetra-admin init`
# makes it, with the main database, on the machine that runs the recorder. The folder must be
# writable by the account that runs the recorder (the recorder creates Records/, Messages/
# and Temp/ beside the programs).
set(CALVETRA_DESKTOP_ENTRY_DIR "share/applications" CACHE STRING
    "Folder of the installed desktop entries: relative to the install prefix, or absolute")
set(CALVETRA_ICON_DIR "share/icons/hicolor/scalable/apps" CACHE STRING
    "Folder of the installed icons: relative to the install prefix, or absolute")
set(CALVETRA_SYSTEMD_USER_UNIT_DIR "lib/systemd/user" CACHE STRING
    "Folder of the installed systemd user unit: relative to the install prefix, or absolute")

install(TARGETS Calvetra Start calvetra-admin RUNTIME DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/prompts/ DESTINATION Wavs
        FILES_MATCHING REGEX "/[0-9]+/[^/]+\\.wav$")
install(DIRECTORY DESTINATION Data
        DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
if(EXISTS ${PROJECT_SOURCE_DIR}/data/translate.tsv)
    install(FILES ${PROJECT_SOURCE_DIR}/data/translate.tsv DESTINATION Data)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/calvetra.svg
              ${PROJECT_SOURCE_DIR}/data/icons/calvetra-start.svg
        DESTINATION ${CALVETRA_ICON_DIR})
install(CODE "
set(CALVETRA_SOURCE_DIR [[${PROJECT_SOURCE_DIR}]])
set(CALVETRA_STAGING_DIR [[${CMAKE_BINARY_DIR}/install-staging]])
set(CALVETRA_DESKTOP_ENTRY_DIR [[${CALVETRA_DESKTOP_ENTRY_DIR}]])
set(CALVETRA_ICON_DIR [[${CALVETRA_ICON_DIR}]])
set(CALVETRA_SYSTEMD_USER_UNIT_DIR [[${CALVETRA_SYSTEMD_USER_UNIT_DIR}]])
")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/CalvetraInstallFolder.cmake)
