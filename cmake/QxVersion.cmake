# Version resources: every library and program of ours carries one, in the published format, in
# its ".qx.version" section, generated from the project's version (project() in the top-level
# CMakeLists) so that the version functions read our files as they read PE files.
add_executable(qx_version_gen
    ${PROJECT_SOURCE_DIR}/tools/version_gen/main.cpp
    ${PROJECT_SOURCE_DIR}/tools/version_gen/version_writer.cpp)

# qx_version_resource(<target> FILE <file name> DESCRIPTION <text>)
function(qx_version_resource target)
    cmake_parse_arguments(ARG "" "FILE;DESCRIPTION" "" ${ARGN})
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "EXECUTABLE")
        set(type program)
    else()
        set(type library)
    endif()
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_resource.cpp)
    add_custom_command(OUTPUT ${out}
        COMMAND qx_version_gen ${out} --type ${type} --version ${PROJECT_VERSION} --name ${target}
            --file ${ARG_FILE} --description ${ARG_DESCRIPTION}
        DEPENDS qx_version_gen
        COMMENT "Version resource of ${ARG_FILE}"
        VERBATIM)
    target_sources(${target} PRIVATE ${out})
endfunction()

# qx_version_header(<library>)
# Generates qx/version.h from the project's version for library users, on the library's include
# path and installed with the other headers (checked as C99 like them).
function(qx_version_header lib)
    foreach(part MAJOR MINOR PATCH)
        if(PROJECT_VERSION_${part} GREATER 255)
            message(FATAL_ERROR "qx/version.h packs each part of the version into 8 bits")
        endif()
    endforeach()
    set(dir ${CMAKE_BINARY_DIR}/version/include)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version.h.in ${dir}/qx/version.h @ONLY)
    target_include_directories(${lib} PUBLIC $<BUILD_INTERFACE:${dir}>)
    install(FILES ${dir}/qx/version.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qx)
    set_property(GLOBAL APPEND PROPERTY QX_HEADERS_CXX qx/version.h)
    set_property(GLOBAL APPEND PROPERTY QX_HEADERS_C qx/version.h)
endfunction()
