# zv_library(NAME DIR [DEPS ...] [PKG ...]): one static library from every .cpp/.c of DIR
# (not recursive). Headers are included by their path from the source root.
set(ZV_ALL_LIBRARIES "" CACHE INTERNAL "")
function(zv_library name dir)
  cmake_parse_arguments(ZL "" "" "DEPS;PKG;LIBS" ${ARGN})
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
  set(ZV_ALL_LIBRARIES "${ZV_ALL_LIBRARIES};${name}" CACHE INTERNAL "")
endfunction()

# zv_test(NAME DIR LIBS...): one GoogleTest binary from every *_test.cpp of DIR; each test
# case runs as a process of its own, so the process-wide state of the application starts clean.
function(zv_test name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE -Wl,--start-group ${ARGN} -Wl,--end-group zv_testsupport GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ZV_BUILD_DIR=${CMAKE_BINARY_DIR};ZV_SOURCE_DIR=${CMAKE_SOURCE_DIR};ZV_BUNDLE_DIR=${CMAKE_BINARY_DIR}/resources;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;SDL_VIDEODRIVER=offscreen;MESA_SHADER_CACHE_DISABLE=true;GSETTINGS_BACKEND=memory")
endfunction()
