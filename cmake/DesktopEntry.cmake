# A desktop entry names the installed program in Exec, and the final prefix is known only when
# installing (cmake --install --prefix, cpack): the entry is written and installed then.
# DESTINATION may use @FULL_SYSCONFDIR@ and @FULL_DATADIR@; the template uses @FULL_BINDIR@.
# DESTINATION goes into the install script as a bracket argument, which CMake never expands: the
# script's string(CONFIGURE) does, and no policy reads it twice.
function(install_desktop_entry template)
    cmake_parse_arguments(PARSE_ARGV 1 entry "" "DESTINATION" "")
    get_filename_component(name "${template}" NAME_WLE)
    install(CODE "
        set(entry_template \"${CMAKE_CURRENT_SOURCE_DIR}/${template}\")
        set(entry_output \"${CMAKE_CURRENT_BINARY_DIR}/${name}\")
        set(entry_destination [[${entry_DESTINATION}]])
        set(entry_bindir \"${CMAKE_INSTALL_BINDIR}\")
        set(entry_datadir \"${CMAKE_INSTALL_DATADIR}\")
        set(entry_sysconfdir \"${CMAKE_INSTALL_SYSCONFDIR}\")
        include(\"${PROJECT_SOURCE_DIR}/cmake/WriteDesktopEntry.cmake\")
    ")
endfunction()
