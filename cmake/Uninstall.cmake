# cmake -P: removes what the last cmake --install from this build folder put in place, as its
# install_manifest.txt records it, and the folders of the product's own name that it leaves empty
# (share/doc/trelvo). The shared folders (bin, share/applications, the icon theme's, ...) stay,
# even when empty: other programs and packages own them too.
# MANIFEST names the record, OWN_FOLDER the product's folder name; DESTDIR is the staging folder,
# as for the install.
if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "${MANIFEST} does not exist: nothing was installed from this build folder")
endif()
file(STRINGS "${MANIFEST}" installed)

set(own_folders "")
foreach(file IN LISTS installed)
    # The record names the files without the DESTDIR of a staged install.
    set(file "$ENV{DESTDIR}${file}")
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
        message(STATUS "Removing ${file}")
        file(REMOVE "${file}")
    endif()
    get_filename_component(folder "${file}" DIRECTORY)
    get_filename_component(folder_name "${folder}" NAME)
    if(folder_name STREQUAL OWN_FOLDER)
        list(APPEND own_folders "${folder}")
    endif()
endforeach()
list(REMOVE_DUPLICATES own_folders)
foreach(folder IN LISTS own_folders)
    file(GLOB left "${folder}/*" "${folder}/.*")
    if(IS_DIRECTORY "${folder}" AND NOT left)
        message(STATUS "Removing ${folder}/")
        file(REMOVE_RECURSE "${folder}")
    endif()
endforeach()
