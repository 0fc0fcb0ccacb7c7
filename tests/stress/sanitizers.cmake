# Sanitized builds, chosen at configure time; included by the root CMakeLists.txt before any
# target, so that the game, its tests and its tools are all built the same way.
#
#   SKYSCREE_SANITIZE  AddressSanitizer and UndefinedBehaviorSanitizer (build-asan: every test,
#                      and the soak)
#   SKYSCREE_FUZZ      the same, with libFuzzer's coverage on every file (build-fuzz, clang)
#   SKYSCREE_TSAN      ThreadSanitizer (build-tsan: the server's threads under the attack suite)
#
# Undefined behaviour stops the program at the first report instead of going on.
option(SKYSCREE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(SKYSCREE_FUZZ "Build the input fuzzer (clang), sanitized as SKYSCREE_SANITIZE" OFF)
if(SKYSCREE_SANITIZE OR SKYSCREE_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(SKYSCREE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
option(SKYSCREE_TSAN "Build with ThreadSanitizer" OFF)
if(SKYSCREE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
