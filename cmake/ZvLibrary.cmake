# zv_library(NAME DIR [DEPS ...] [PKG ...] [HEADERS ...] [LIBS ...]): one static library from every .cpp/.c of DIR
# (not recursive). Headers are included by their path from the source root.
set(ZV_ALL_LIBRARIES "" CACHE INTERNAL "")
function(zv_library name dir)
  cmake_parse_arguments(ZL "" "" "DEPS;PKG;HEADERS;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    # Nothing of this folder has landed yet.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ZL_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ZL_DEPS} ${ZL_LIBS} Threads::Threads)
  foreach(pkg ${ZL_PKG})
    string(MAKE_C_IDENTIFIER ${pkg} id)
    if(NOT TARGET PkgConfig::${id})
      pkg_check_modules(${id} REQUIRED IMPORTED_TARGET GLOBAL ${pkg})
    endif()
    target_link_libraries(${name} PUBLIC PkgConfig::${id})
  endforeach()
  # Packages whose headers are used but whose library is opened at run time.
  foreach(pkg ${ZL_HEADERS})
    string(MAKE_C_IDENTIFIER ${pkg} id)
    if(NOT TARGET PkgConfig::${id})
      pkg_check_modules(${id} REQUIRED IMPORTED_TARGET GLOBAL ${pkg})
    endif()
    target_include_directories(${name} PUBLIC $<TARGET_PROPERTY:PkgConfig::${id},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  set(ZV_ALL_LIBRARIES "${ZV_ALL_LIBRARIES};${name}" CACHE INTERNAL "")
endfunction()

# zv_test(NAME DIR LIBS... [ISOLATED SUITE...]): one GoogleTest binary from every .cpp of DIR.
# Each suite runs as one process; the suites named after ISOLATED run one process per case, for
# cases that need the process-wide state of the application fresh. The cases are listed once the
# binary is built (cmake/ZvTestList.cmake).
function(zv_test name dir)
  cmake_parse_arguments(ZT "" "" "ISOLATED" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE -Wl,--start-group ${ZT_UNPARSED_ARGUMENTS} -Wl,--end-group zv_testsupport
    GTest::gmock)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_list.cmake)
  string(REPLACE ";" "," isolated "${ZT_ISOLATED}")
  add_custom_command(OUTPUT ${list_file}
    COMMAND ${CMAKE_COMMAND} -D BINARY=$<TARGET_FILE:${name}> -D OUTPUT=${list_file} -D ISOLATED=${isolated}
      -D LABEL=${name} -D SKIP_CODE=${ZV_SKIPPED_EXIT_CODE} -P ${CMAKE_SOURCE_DIR}/cmake/ZvTestList.cmake
    DEPENDS ${name} ${CMAKE_SOURCE_DIR}/cmake/ZvTestList.cmake
    VERBATIM)
  add_custom_target(${name}_list ALL DEPENDS ${list_file})
  # CTest reads the list once it exists; before the binary is built, a test says so.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS \"${list_file}\")\n  include(\"${list_file}\")\nelse()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
