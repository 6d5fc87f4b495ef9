# Each library sees the headers of the libraries it links and no others.
#
# There is no include path to src/ itself. A library's headers are reached through an include
# root of its own in the build tree, build/floors/<target>, that holds one symbolic link per
# header under the header's folder: build/floors/camera_link/camera_link/camera_link.h links to
# src/camera_link/camera_link.h. The root is on the library's interface, so a file sees
# "camera_link/camera_link.h" only when its target links camera_link, directly or through
# PUBLIC dependencies; an include of a floor above its own does not compile.
#
# Links go to single headers, not folders, so a folder nested in another (platform/messaging in
# platform) is not seen through its parent's root: it is exposed by the library it belongs to.

# orbel_expose_headers(<target> <folder> [ONLY <header>...] [EXCEPT <header>...])
#   Puts the headers of src/<folder> (file names, without subfolders) in <target>'s root: every
#   *.h of the folder, or only those listed after ONLY, less those listed after EXCEPT. The root
#   goes on the target's interface (INTERFACE for an interface library, else PUBLIC). A header
#   added to the folder is linked at the next build (the folder's listing is checked each build).
function(orbel_expose_headers target folder)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "ONLY;EXCEPT")
    set(source_dir ${PROJECT_SOURCE_DIR}/src/${folder})
    if(arg_ONLY)
        set(headers ${arg_ONLY})
    else()
        file(GLOB paths CONFIGURE_DEPENDS ${source_dir}/*.h)
        set(headers "")
        foreach(path IN LISTS paths)
            get_filename_component(name ${path} NAME)
            list(APPEND headers ${name})
        endforeach()
    endif()
    if(arg_EXCEPT)
        list(REMOVE_ITEM headers ${arg_EXCEPT})
    endif()

    set(root ${CMAKE_BINARY_DIR}/floors/${target})
    set(link_dir ${root}/${folder})
    # The folder's links are made afresh at each configure: a header removed from the folder
    # leaves no link behind. (Folders below it hold other roots' links and stay.)
    file(GLOB old_links LIST_DIRECTORIES false ${link_dir}/*)
    if(old_links)
        file(REMOVE ${old_links})
    endif()
    file(MAKE_DIRECTORY ${link_dir})
    foreach(name IN LISTS headers)
        if(NOT EXISTS ${source_dir}/${name})
            message(FATAL_ERROR "orbel_expose_headers(${target}): no header src/${folder}/${name}")
        endif()
        file(CREATE_LINK ${source_dir}/${name} ${link_dir}/${name} SYMBOLIC)
    endforeach()

    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()

# Fails the configure when a target of the directory `dir` or below has src/ itself on its
# include path, which would let its files include any floor.
function(orbel_check_no_source_root dir)
    get_filename_component(source_root ${PROJECT_SOURCE_DIR}/src REALPATH)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
            get_target_property(dirs ${target} ${property})
            if(dirs)
                foreach(d IN LISTS dirs)
                    get_filename_component(d "${d}" REALPATH)
                    if(d STREQUAL source_root)
                        message(FATAL_ERROR "${target}: src/ on the include path (${property}); "
                            "expose the headers with orbel_expose_headers and link the libraries used")
                    endif()
                endforeach()
            endif()
        endforeach()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        orbel_check_no_source_root(${subdir})
    endforeach()
endfunction()
