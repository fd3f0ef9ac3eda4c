# Sanitizers apply to every target of the build (JUCE included) so that instrumented and
# uninstrumented code never mix in one binary.
if(BRAKKA_SANITIZE AND BRAKKA_TSAN)
    message(FATAL_ERROR "BRAKKA_SANITIZE and BRAKKA_TSAN cannot be combined")
endif()
if(BRAKKA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
if(BRAKKA_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
