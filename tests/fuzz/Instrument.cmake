# With TARVEL_FUZZ the whole build is instrumented for libFuzzer (coverage)
# and checked by AddressSanitizer and UndefinedBehaviorSanitizer; the fuzz
# programs themselves link libFuzzer (tests/fuzz/CMakeLists.txt). Included
# before any target, so that the station's libraries get the same flags.
if(TARVEL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TARVEL_FUZZ needs clang++ (cmake -DCMAKE_CXX_COMPILER=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
