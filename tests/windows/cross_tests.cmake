# The unit tests of the Windows build (tools/build_windows.sh), run under Wine by
# tools/test_windows.sh: the test files that need no X server and no POSIX call (not
# keyboard_test, line_input_test, platform_test, net_peers_test, public_address_test, the
# e2e, game and example tests), each test in a process of its own as on Linux, started
# through CMAKE_CROSSCOMPILING_EMULATOR. The window
# tests of the Windows build are in wine_game_tests, which the Linux build runs.
add_library(gravewick_test_support STATIC
    core/core_fixture.cpp
    input/input_fixture.cpp
    input/line_input_model.cpp
    input/line_typing.cpp
    input/line_typing_screen.cpp
    screen/screen_fixture.cpp
    strings/strings_fixture.cpp
    support/child_process_win32.cpp
    support/picture_text.cpp
    support/scenario.cpp
    support/scratch_directory.cpp
    support/screen_reader.cpp
)
target_include_directories(gravewick_test_support PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_definitions(gravewick_test_support PRIVATE GRAVEWICK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(gravewick_test_support
    PUBLIC gravewick_runtime GTest::gtest
    PRIVATE gravewick_warnings)

add_library(gravewick_test_main OBJECT support/test_main.cpp)
target_link_libraries(gravewick_test_main PRIVATE gravewick_test_support gravewick_warnings)

function(gravewick_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE gravewick_test_main gravewick_test_support
                                          gravewick_warnings)
    # Listed when the tests run, under Wine, rather than at build time: the build needs no
    # Wine.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         PROPERTIES TIMEOUT 120 LABELS windows)
endfunction()

gravewick_test(core_tests
    core/checkpoint_test.cpp
    core/errors_test.cpp
    core/lifecycle_test.cpp
    core/memory_test.cpp
    core/program_test.cpp
    core/timers_test.cpp
)

gravewick_test(strings_tests
    strings/number_text_test.cpp
    strings/numeric_functions_test.cpp
    strings/print_using_test.cpp
    strings/random_test.cpp
    strings/string_functions_test.cpp
    strings/string_model.cpp
    strings/string_model_expressions.cpp
    strings/string_model_statements.cpp
    strings/string_model_test.cpp
    strings/string_packing_test.cpp
    strings/strings_test.cpp
    strings/time_of_day_test.cpp
)

gravewick_test(screen_tests
    screen/colour_values_test.cpp
    screen/fonts_test.cpp
    screen/images_test.cpp
    screen/palettes_test.cpp
    screen/pixels_test.cpp
    screen/screen_modes_test.cpp
    screen/screen_sequences_test.cpp
    screen/screen_width_test.cpp
    screen/text_output_test.cpp
    screen/text_screen_test.cpp
    support/screen_reader_test.cpp
)

gravewick_test(input_tests
    input/key_intake_test.cpp
    input/key_intake_threads_test.cpp
    input/keyboard_buffer_test.cpp
    input/line_input_model_test.cpp
    input/random_seed_test.cpp
)

gravewick_test(display_tests
    display/frames_test.cpp
    display/mouse_test.cpp
    display/window_test.cpp
)

gravewick_test(machine_tests
    machine/machine_test.cpp
    machine/ports_test.cpp
)

gravewick_test(process_tests
    process/chain_handover_test.cpp
    process/closing_files_test.cpp
    process/process_test.cpp
    process/routines_test.cpp
)

gravewick_test(memblocks_tests
    memblocks/block_model.cpp
    memblocks/memblocks_test.cpp
)

gravewick_test(graphics_tests
    graphics/blocks_test.cpp
    graphics/draw_commands_test.cpp
    graphics/graphics_test.cpp
)

gravewick_test(files_tests
    files/printing_statements_test.cpp
    files/files_fixture.cpp
    files/open_close_test.cpp
    files/streams_test.cpp
)

gravewick_test(file_statements_tests
    files/file_model_test.cpp
    files/file_records_test.cpp
    files/file_statements_fixture.cpp
    files/file_text_test.cpp
    files/memory_image_test.cpp
    files/record_fields_test.cpp
)

gravewick_test(shell_tests
    files/directories_test.cpp
    files/files_fixture.cpp
    files/shell_win32_test.cpp
)

gravewick_test(net_tests
    net/net_fixture.cpp
    net/net_test.cpp
)
