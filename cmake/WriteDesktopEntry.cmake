# Runs at install time (see DesktopEntry.cmake), when CMAKE_INSTALL_PREFIX is final.

function(full_install_dir dir result)
    if(IS_ABSOLUTE "${dir}")
        set(${result} "${dir}" PARENT_SCOPE)
    else()
        set(${result} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
    endif()
endfunction()

# GNUInstallDirs' rule for the configuration folder: /etc for the prefixes / and /usr, /etc/opt/X
# for /opt/X, and etc inside every other prefix.
function(full_sysconfdir dir result)
    cmake_path(SET prefix NORMALIZE "${CMAKE_INSTALL_PREFIX}/")
    if(IS_ABSOLUTE "${dir}" OR NOT dir STREQUAL "etc")
        full_install_dir("${dir}" full)
    elseif(prefix STREQUAL "/" OR prefix STREQUAL "/usr/")
        set(full "/etc")
    elseif(prefix MATCHES "^/opt/(.*)/$")
        set(full "/etc/opt/${CMAKE_MATCH_1}")
    else()
        full_install_dir("${dir}" full)
    endif()
    set(${result} "${full}" PARENT_SCOPE)
endfunction()

full_install_dir("${entry_bindir}" FULL_BINDIR)
full_install_dir("${entry_datadir}" FULL_DATADIR)
full_sysconfdir("${entry_sysconfdir}" FULL_SYSCONFDIR)
# A name of its own per run: a package build and an install may run side by side.
string(RANDOM LENGTH 12 run)
set(written "${entry_output}.${run}")
configure_file("${entry_template}" "${written}" @ONLY)
string(CONFIGURE "${entry_destination}" destination @ONLY)
get_filename_component(name "${entry_output}" NAME)
file(INSTALL DESTINATION "${destination}" TYPE FILE RENAME "${name}" FILES "${written}")
file(REMOVE "${written}")
