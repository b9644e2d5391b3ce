# The systemd user unit "calvetra.service" that runs the recorder of one program folder in the
# graphical session and starts it again after a crash, a kill or the out-of-memory killer
# (Restart=on-failure), and after a restart the recorder asks for (status 75). The unit sets
# CALVETRA_SUPERVISOR=systemd, by which the recorder knows that the unit, not the launcher,
# brings it back. A recorder that cannot run in its folder ends with status 2, on which the
# unit does not try again.
#
# Included by the install script; also run on its own (./run.sh --install-service):
#   cmake -DCALVETRA_UNIT_FILE=<file> -DCALVETRA_PROGRAM_FOLDER=<folder> -P CalvetraServiceUnit.cmake

# `path` as one quoted word of an Exec line: '\' and '"' escaped, '%' and '$' doubled.
function(calvetra_unit_exec_word out path)
    set(value "${path}")
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(REPLACE "%" "%%" value "${value}")
    string(REPLACE "$" "$$" value "${value}")
    set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# Writes the unit of the recorder in `program_folder` (without a trailing "/") into `file`.
function(calvetra_write_service_unit file program_folder)
    calvetra_unit_exec_word(exec "${program_folder}/Calvetra")
    string(REPLACE "%" "%%" description_folder "${program_folder}")
    file(WRITE "${file}"
         "[Unit]\n"
         "Description=Calvetra call and radio recorder (${description_folder})\n"
         "PartOf=graphical-session.target\n"
         "After=graphical-session.target\n"
         "# A recorder that fails as it starts is left stopped after 5 starts in 10 s; the audio\n"
         "# watchdog's restarts (at least 15 s apart) never reach that.\n"
         "StartLimitIntervalSec=10\n"
         "StartLimitBurst=5\n"
         "\n"
         "[Service]\n"
         "Type=exec\n"
         "ExecStart=${exec}\n"
         "Environment=CALVETRA_SUPERVISOR=systemd\n"
         "Restart=on-failure\n"
         "RestartSec=500ms\n"
         "# 75: a restart the recorder asked for (schedule, audio watchdog).\n"
         "RestartForceExitStatus=75\n"
         "# 2: the program folder cannot be written or the main database not opened.\n"
         "RestartPreventExitStatus=2\n"
         "# SIGTERM is the recorder's forced close with its full shutdown.\n"
         "KillMode=mixed\n"
         "TimeoutStopSec=60\n"
         "\n"
         "[Install]\n"
         "WantedBy=graphical-session.target\n")
endfunction()

if(DEFINED CALVETRA_UNIT_FILE)
    if(NOT DEFINED CALVETRA_PROGRAM_FOLDER)
        message(FATAL_ERROR "CALVETRA_PROGRAM_FOLDER is not set")
    endif()
    string(REGEX REPLACE "/+$" "" folder "${CALVETRA_PROGRAM_FOLDER}")
    get_filename_component(unit_dir "${CALVETRA_UNIT_FILE}" DIRECTORY)
    file(MAKE_DIRECTORY "${unit_dir}")
    calvetra_write_service_unit("${CALVETRA_UNIT_FILE}" "${folder}")
    message(STATUS "Written: ${CALVETRA_UNIT_FILE}")
endif()
