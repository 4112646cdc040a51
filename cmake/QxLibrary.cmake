# One shared library per deliverable, with hidden visibility, its folders' public headers and a
# version resource.
include(${CMAKE_CURRENT_LIST_DIR}/QxVersion.cmake)

# The platform floor: header-only calls of the operating system (support/platform/include), on the
# private include path of every library and never installed.
add_library(qx_platform INTERFACE)
target_include_directories(qx_platform INTERFACE ${PROJECT_SOURCE_DIR}/support/platform/include)

function(qx_add_library name)
    add_library(${name} SHARED)
    set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
        INSTALL_RPATH "$ORIGIN")
    target_link_libraries(${name} PRIVATE qx_platform Threads::Threads)
    install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
    set_property(GLOBAL APPEND PROPERTY QX_LIBRARIES ${name})
    string(SUBSTRING ${name} 0 1 first)
    string(TOUPPER ${first} first)
    string(SUBSTRING ${name} 1 -1 rest)
    qx_version_resource(${name} FILE lib${name}.so.${PROJECT_VERSION} DESCRIPTION "${first}${rest} library of the QX video suite")
endfunction()

# qx_public_headers(<library> [CXX header...] [C header...])
# Adds the calling folder's include/ to the library, installs it, and registers each header for the
# header check: CXX headers compile on their own as C++17, C headers (flat C exports) also as C99.
function(qx_public_headers lib)
    cmake_parse_arguments(ARG "" "" "CXX;C" ${ARGN})
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${lib} PUBLIC $<BUILD_INTERFACE:${dir}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    install(DIRECTORY ${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
    foreach(h IN LISTS ARG_CXX ARG_C)
        set_property(GLOBAL APPEND PROPERTY QX_HEADERS_CXX ${h})
    endforeach()
    foreach(h IN LISTS ARG_C)
        set_property(GLOBAL APPEND PROPERTY QX_HEADERS_C ${h})
    endforeach()
endfunction()

function(qx_finish_header_check)
    get_property(cxx GLOBAL PROPERTY QX_HEADERS_CXX)
    get_property(c GLOBAL PROPERTY QX_HEADERS_C)
    get_property(libs GLOBAL PROPERTY QX_LIBRARIES)
    set(out ${CMAKE_BINARY_DIR}/header_check)
    set(cxx_sources "")
    set(c_sources "")
    foreach(h IN LISTS cxx)
        string(MAKE_C_IDENTIFIER ${h} id)
        file(CONFIGURE OUTPUT ${out}/${id}.cpp CONTENT "#include <${h}>\n#include <${h}>\ntypedef int qx_header_check_unit;\n")
        list(APPEND cxx_sources ${out}/${id}.cpp)
    endforeach()
    foreach(h IN LISTS c)
        string(MAKE_C_IDENTIFIER ${h} id)
        file(CONFIGURE OUTPUT ${out}/${id}.c CONTENT "#include <${h}>\n#include <${h}>\ntypedef int qx_header_check_unit;\n")
        list(APPEND c_sources ${out}/${id}.c)
    endforeach()
    if(cxx_sources)
        add_library(header_check_cxx OBJECT ${cxx_sources})
        set_target_properties(header_check_cxx PROPERTIES CXX_STANDARD 17 CXX_EXTENSIONS OFF)
        target_compile_options(header_check_cxx PRIVATE -pedantic-errors)
        target_link_libraries(header_check_cxx PRIVATE ${libs})
    endif()
    if(c_sources)
        add_library(header_check_c OBJECT ${c_sources})
        set_target_properties(header_check_c PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
        target_compile_options(header_check_c PRIVATE -pedantic-errors)
        target_link_libraries(header_check_c PRIVATE ${libs})
    endif()
endfunction()

# One pkg-config file per library; Requires follows the link order of the deliverables. The file is
# written at install time, so its prefix is the one the libraries go to (`cmake --install --prefix`
# included), not the one the build was configured with.
function(qx_install_pkgconfig)
    set(requires_varnel "")
    set(requires_tessaly "varnel")
    set(requires_movara "tessaly varnel")
    set(requires_pursek "tessaly varnel")
    foreach(kind LIBDIR INCLUDEDIR)
        if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
            set(pc_${kind} "${CMAKE_INSTALL_${kind}}")
        else()
            set(pc_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
        endif()
    endforeach()
    get_property(libs GLOBAL PROPERTY QX_LIBRARIES)
    foreach(lib IN LISTS libs)
        set(pc ${CMAKE_BINARY_DIR}/pkgconfig/${lib}.pc)
        install(CODE "
            set(QX_PC_NAME ${lib})
            set(QX_PC_REQUIRES \"${requires_${lib}}\")
            set(QX_PC_LIBDIR [=[${pc_LIBDIR}]=])
            set(QX_PC_INCLUDEDIR [=[${pc_INCLUDEDIR}]=])
            set(PROJECT_VERSION ${PROJECT_VERSION})
            configure_file(\"${PROJECT_SOURCE_DIR}/cmake/qx.pc.in\" \"${pc}\" @ONLY)")
        install(FILES ${pc} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
    endforeach()
endfunction()

# qx_add_kernel_library(<name> LINK_INTO <library> FAST <sources...> SCALAR <sources...>
#                       [SOURCES <sources...>] [OPTIONS <flags...>] [LIBS <targets...>])
# Pixel kernels live in a static library so that the tests can hold the fast and the scalar builds
# side by side. Both keep float expressions as written (no fused multiply-add), so they agree
# exactly. Release builds add an AVX2 clone of each fast kernel, chosen at load time; sanitizer
# builds keep one version. GCC gives the clones' resolvers default visibility, so the library is
# kept out of the exported surface of the library it joins.
function(qx_add_kernel_library name)
    cmake_parse_arguments(ARG "" "LINK_INTO" "FAST;SCALAR;SOURCES;OPTIONS;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES} ${ARG_FAST} ${ARG_SCALAR})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/kernel)
    target_compile_options(${name} PRIVATE -ffp-contract=off ${ARG_OPTIONS})
    set_source_files_properties(${ARG_FAST} PROPERTIES COMPILE_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-O3>")
    set_source_files_properties(${ARG_SCALAR} PROPERTIES
        COMPILE_OPTIONS "-fno-tree-vectorize;-fno-tree-slp-vectorize")
    if(QX_SANITIZE STREQUAL "")
        target_compile_definitions(${name} PRIVATE QX_KERNEL_CLONES)
    endif()
    if(ARG_LIBS)
        target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    endif()
    target_link_libraries(${ARG_LINK_INTO} PRIVATE ${name})
    target_link_options(${ARG_LINK_INTO} PRIVATE "LINKER:--exclude-libs,lib${name}.a")
endfunction()
