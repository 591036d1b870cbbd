# palimar_add_test(NAME name SOURCES ... LIBS ... [QT])
# One test program per module. GoogleTest programs are discovered case by case;
# QT marks a QtTest program, registered whole and run headless.
function(palimar_add_test)
  cmake_parse_arguments(arg "QT" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${arg_NAME} ${arg_SOURCES})
  target_link_libraries(${arg_NAME} PRIVATE ${arg_LIBS} palimar::warnings)
  target_compile_definitions(${arg_NAME} PRIVATE
    PALIMAR_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    PALIMAR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    PALIMAR_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(env "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox")
  if(arg_QT)
    target_link_libraries(${arg_NAME} PRIVATE Qt6::Test)
    add_test(NAME ${arg_NAME} COMMAND ${arg_NAME})
    set_tests_properties(${arg_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
  else()
    target_link_libraries(${arg_NAME} PRIVATE GTest::gtest GTest::gtest_main)
    # NO_PRETTY_VALUES: a case is listed by its own name (or its index), never by the
    # bytes of a parameter struct that has no printer.
    gtest_discover_tests(${arg_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 120
                         DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
  endif()
endfunction()
