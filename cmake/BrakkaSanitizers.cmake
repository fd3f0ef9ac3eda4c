# Sanitizers apply to every target of the build (JUCE included) so that instrumented and
# uninstrumented code never mix in one binary.
if(BRAKKA_SANITIZE AND BRAKKA_TSAN)
    message(FATAL_ERROR "BRAKKA_SANITIZE and BRAKKA_TSAN cannot be combined")
endif()
# BRAKKA_FUZZ with BRAKKA_SANITIZE is one build for both: the tests and the fuzz targets link the
# same instrumented objects, so a test run compiles JUCE once for the two instead of twice.
if(BRAKKA_SANITIZE AND NOT BRAKKA_FUZZ)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
if(BRAKKA_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
if(BRAKKA_FUZZ AND BRAKKA_TSAN)
    message(FATAL_ERROR "BRAKKA_FUZZ and BRAKKA_TSAN cannot be combined")
endif()
if(BRAKKA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "BRAKKA_FUZZ needs clang (CC=clang CXX=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
