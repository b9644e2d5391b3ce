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
target_include_directories(calvetra_options INTERFACE ${PROJECT_SOURCE_DIR})
