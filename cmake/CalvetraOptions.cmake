# One interface target that every Calvetra target links: language level, warnings and the
# strict Qt definitions.
add_library(calvetra_options INTERFACE)
target_compile_features(calvetra_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(calvetra_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow
                                                  -Wnon-virtual-dtor -Wold-style-cast
                                                  -Wcast-align -Woverloaded-virtual)
if(CALVETRA_WARNINGS_AS_ERRORS)
    target_compile_options(calvetra_options INTERFACE -Werror)
endif()
target_compile_definitions(calvetra_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_URL_CAST_FROM_STRING
    QT_USE_QSTRINGBUILDER
    QT_NO_KEYWORDS
    SQLITE_HAS_CODEC
    CALVETRA_VERSION="${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
if(CALVETRA_SANITIZE)
    target_compile_options(calvetra_options INTERFACE -fsanitize=address,undefined
                                                      -fno-omit-frame-pointer
                                                      -fno-sanitize-recover=undefined)
    target_link_options(calvetra_options INTERFACE -fsanitize=address,undefined)
endif()
# Includes are written from the top of the source tree ("recorder/intake/calldetailline.h").
# The libraries of shared/ and recorder/ see only the headers of what they link (below); the
# programs' tools, tests and benchmarks, which sit on top, see the whole tree through this one.
add_library(calvetra_tree_includes INTERFACE)
target_include_directories(calvetra_tree_includes INTERFACE ${PROJECT_SOURCE_DIR})

# calvetra_expose_headers(TARGET FOLDER...): the headers of each FOLDER (relative to the top of
# the tree), and only those, become reachable as "<folder>/<name>.h" for TARGET and for every
# target that links it. A source that includes a header of a library it does not link, such as
# one of a layer above its own, therefore fails to build.
function(calvetra_expose_headers target)
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    file(REMOVE_RECURSE ${root})
    foreach(folder IN LISTS ARGN)
        file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
        file(MAKE_DIRECTORY ${root}/${folder})
        foreach(header IN LISTS headers)
            get_filename_component(name ${header} NAME)
            file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
        endforeach()
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
endfunction()
