# Runs at install time (cmake --install), after the files of CalvetraInstall.cmake: the
# desktop entries and the systemd user unit, which depend on the chosen prefix.

set(program_folder "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/+$" "" program_folder "${program_folder}")

# A folder of the installation as the running system sees it (without DESTDIR).
function(calvetra_installed_dir out dir)
    if(IS_ABSOLUTE "${dir}")
        set(${out} "${dir}" PARENT_SCOPE)
    else()
        set(${out} "${program_folder}/${dir}" PARENT_SCOPE)
    endif()
endfunction()

# No database password is installed: a package built with DESTDIR would carry the same one to
# every site. "calvetra-admin init" makes one on the machine, for each program folder.

# One argument of an Exec key: quoted, '"', '`', '$' and '\' with a backslash, '%' doubled,
# then the string escapes of a desktop entry (a backslash is doubled again).
function(calvetra_exec_argument out path)
    set(value "${path}")
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(REPLACE "`" "\\`" value "${value}")
    string(REPLACE "$" "\\$" value "${value}")
    string(REPLACE "%" "%%" value "${value}")
    string(REPLACE "\\" "\\\\" value "${value}")
    set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

calvetra_installed_dir(icon_dir "${CALVETRA_ICON_DIR}")
calvetra_installed_dir(entry_dir "${CALVETRA_DESKTOP_ENTRY_DIR}")
file(MAKE_DIRECTORY "${CALVETRA_STAGING_DIR}")
foreach(program IN ITEMS Calvetra Start)
    if(program STREQUAL "Calvetra")
        set(entry_file "calvetra.desktop")
        set(name "Calvetra")
        set(comment "Records the telephone and radio lines of a dispatch centre")
        set(icon "calvetra.svg")
        set(categories "AudioVideo;Audio;Recorder;")
    else()
        set(entry_file "calvetra-start.desktop")
        set(name "Start Calvetra")
        set(comment "Counts down and starts the recorder Calvetra")
        set(icon "calvetra-start.svg")
        set(categories "AudioVideo;Audio;")
    endif()
    calvetra_exec_argument(exec "${program_folder}/${program}")
    string(REPLACE "\\" "\\\\" icon_path "${icon_dir}/${icon}")
    string(REPLACE "\\" "\\\\" folder_path "${program_folder}")
    file(WRITE "${CALVETRA_STAGING_DIR}/${entry_file}"
         "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=${name}\n"
         "Comment=${comment}\n"
         "Exec=${exec}\n"
         "Path=${folder_path}\n"
         "Icon=${icon_path}\n"
         "Terminal=false\n"
         "Categories=${categories}\n")
    file(INSTALL DESTINATION "${entry_dir}" TYPE FILE
         FILES "${CALVETRA_STAGING_DIR}/${entry_file}")
endforeach()

# The systemd user unit, naming the installed recorder.
include("${CALVETRA_SOURCE_DIR}/cmake/CalvetraServiceUnit.cmake")
calvetra_installed_dir(unit_dir "${CALVETRA_SYSTEMD_USER_UNIT_DIR}")
calvetra_write_service_unit("${CALVETRA_STAGING_DIR}/calvetra.service" "${program_folder}")
file(INSTALL DESTINATION "${unit_dir}" TYPE FILE FILES "${CALVETRA_STAGING_DIR}/calvetra.service")
