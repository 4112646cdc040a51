# Warnings and sanitizers for every target of the tree.
add_compile_options(-Wall -Wextra)
if(QX_WERROR)
    add_compile_options(-Werror)
endif()
# GCC 12 at -O3 reports impossible overlaps inside std::string's own copies (GCC bug 105651), so
# the restrict check only adds noise there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
endif()

if(QX_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(QX_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT QX_SANITIZE STREQUAL "")
    message(FATAL_ERROR "QX_SANITIZE must be empty, 'address' or 'thread', not '${QX_SANITIZE}'")
endif()
