# Strict warnings for our own targets; sanitizers for the whole build when asked.
add_library(vorkeep_warnings INTERFACE)
target_compile_options(vorkeep_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor -Wshadow)
# The core handles a binary format: narrowing there is checked too.
add_library(vorkeep_core_warnings INTERFACE)
target_link_libraries(vorkeep_core_warnings INTERFACE vorkeep_warnings)
target_compile_options(vorkeep_core_warnings INTERFACE -Wconversion -Wno-sign-conversion)

if(VORKEEP_WERROR)
    target_compile_options(vorkeep_warnings INTERFACE -Werror)
endif()

# GCC 12 at -O3 reports overlapping copies inside std::string's operator+ that cannot happen
# (GCC bug 105651); a release build with -Werror would fail on correct code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(vorkeep_warnings INTERFACE -Wno-restrict)
endif()

if(VORKEEP_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
