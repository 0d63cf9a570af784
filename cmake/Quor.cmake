# Build conventions shared by every library and program of the suite.

# Compile lines carry no absolute source paths in their outputs, so a second
# checkout of the tree in another folder reuses the compiler cache.
find_program(QUOR_CCACHE ccache)
if(QUOR_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QUOR_CCACHE})
endif()

find_program(QUOR_MOLD mold)
find_program(QUOR_LLD ld.lld)
if(QUOR_MOLD)
  add_link_options(-fuse-ld=mold)
elseif(QUOR_LLD)
  add_link_options(-fuse-ld=lld)
endif()

add_compile_options(
  -Wall -Wextra -Werror=switch -Werror=return-type
  -ffp-contract=off
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
  -g1)

# g++ 12's optimiser warns about std::string, std::optional and std::variant
# internals it has inlined (known false positives of -Wrestrict,
# -Wstringop-overread and -Wmaybe-uninitialized at -O2 and above); the debug
# build keeps them, where they do not misfire.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
  add_compile_options(-Wno-restrict -Wno-stringop-overread -Wno-maybe-uninitialized)
endif()

if(QUOR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(Threads REQUIRED)
if(QUOR_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# quor_library(<target> [DEPS ...]): every *.cpp below the current directory,
# except tests/, bin/ and fuzz/ (fuzzing entries, each with its own main),
# becomes one static library.
function(quor_library target)
  cmake_parse_arguments(Q "" "" "DEPS;SOURCES_DIRS" ${ARGN})
  if(Q_SOURCES_DIRS)
    set(srcs)
    foreach(d IN LISTS Q_SOURCES_DIRS)
      file(GLOB_RECURSE part CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
      list(APPEND srcs ${part})
    endforeach()
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  list(FILTER srcs EXCLUDE REGEX "/(tests|bin|fuzz)/")
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${Q_DEPS})
endfunction()

# quor_program(<exe-name> LIB <library>): bin/<exe_name>.cpp holds main; the
# program's own code under bin/<exe_name>/ becomes <exe_name>_app so tests can
# link it.
function(quor_program exe)
  cmake_parse_arguments(Q "" "LIB" "DEPS" ${ARGN})
  string(REPLACE "-" "_" stem ${exe})
  file(GLOB_RECURSE app_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bin/${stem}/*.cpp)
  if(app_srcs)
    add_library(${stem}_app STATIC ${app_srcs})
    target_include_directories(${stem}_app PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${stem}_app PUBLIC ${Q_LIB} ${Q_DEPS})
    set(link ${stem}_app)
  else()
    set(link ${Q_LIB} ${Q_DEPS})
  endif()
  add_executable(${exe} ${CMAKE_CURRENT_SOURCE_DIR}/bin/${stem}.cpp)
  target_link_libraries(${exe} PRIVATE ${link})
endfunction()

# quor_tests(<library> [DIR <dir>] [DEPS ...]): <dir>/*_test.cpp -> <library>_tests;
# <dir> defaults to tests/ and holds the fixtures in data/.
function(quor_tests lib)
  if(NOT QUOR_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(Q "" "DIR" "DEPS" ${ARGN})
  if(NOT Q_DIR)
    set(Q_DIR tests)
  endif()
  set(tdir ${CMAKE_CURRENT_SOURCE_DIR}/${Q_DIR})
  file(GLOB srcs CONFIGURE_DEPENDS ${tdir}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  set(t ${lib}_tests)
  add_executable(${t} ${srcs})
  target_link_libraries(${t} PRIVATE ${lib} ${Q_DEPS} quor_testing GTest::gtest GTest::gmock quor_test_main)
  # Paths reach the tests relative to the checkout so compile lines stay the
  # same in every clone (the compiler cache keys on them).
  file(RELATIVE_PATH rel_data ${CMAKE_SOURCE_DIR} ${tdir}/data)
  target_compile_definitions(${t} PRIVATE QUOR_TEST_DATA_REL="${rel_data}")
  gtest_discover_tests(${t}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QUOR_ALLOW_UNSIGNED_LOCAL_ENGINES=1;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0")
endfunction()

# quor_embed(<target> NAME <table> FILES <relative paths...>): compiles files
# in byte for byte as a sorted constexpr table of quor_base::EmbeddedFile.
function(quor_embed target)
  cmake_parse_arguments(Q "" "NAME;BASE" "FILES" ${ARGN})
  if(NOT Q_BASE)
    set(Q_BASE ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embed_${Q_NAME}.cpp)
  set(inputs)
  foreach(f IN LISTS Q_FILES)
    list(APPEND inputs ${Q_BASE}/${f})
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DNAME=${Q_NAME} -DBASE=${Q_BASE} "-DFILES=${Q_FILES}"
            -P ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
    DEPENDS ${inputs} ${CMAKE_SOURCE_DIR}/cmake/embed.cmake VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()

# quor_unsanitized_program(<exe> MAIN <main.cpp> LIBS <quor libraries...>):
# in a sanitized test build, one more copy of a program compiled and linked
# without sanitizers from the sources of the given libraries and of every
# suite library they link. Programs that re-execute themselves as workers
# under an address-space limit need it: a sanitizer runtime cannot start
# under such a limit, so tests of those workers run this copy.
function(_quor_collect_sources target out_srcs out_links)
  get_property(seen GLOBAL PROPERTY _quor_collect_seen)
  if(target IN_LIST seen)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _quor_collect_seen ${target})
  get_target_property(srcs ${target} SOURCES)
  get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  set(all_srcs ${${out_srcs}} ${srcs})
  set(all_links ${${out_links}})
  if(links)
    foreach(dep IN LISTS links)
      if(TARGET ${dep} AND dep MATCHES "^quor_")
        _quor_collect_sources(${dep} all_srcs all_links)
      else()
        list(APPEND all_links ${dep})
      endif()
    endforeach()
  endif()
  set(${out_srcs} ${all_srcs} PARENT_SCOPE)
  set(${out_links} ${all_links} PARENT_SCOPE)
endfunction()

function(quor_unsanitized_program exe)
  if(NOT QUOR_SANITIZE OR NOT QUOR_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(Q "" "MAIN" "LIBS;EXTRA_SOURCES" ${ARGN})
  set_property(GLOBAL PROPERTY _quor_collect_seen "")
  set(srcs)
  set(links)
  foreach(lib IN LISTS Q_LIBS)
    _quor_collect_sources(${lib} srcs links)
  endforeach()
  list(REMOVE_DUPLICATES srcs)
  list(REMOVE_DUPLICATES links)
  # Imported targets are visible only in the directory that found them.
  foreach(l IN LISTS links)
    if(l MATCHES "^ICU::" AND NOT TARGET ${l})
      find_package(ICU REQUIRED COMPONENTS uc i18n data)
    endif()
  endforeach()
  add_executable(${exe} ${Q_MAIN} ${Q_EXTRA_SOURCES} ${srcs})
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${exe} PRIVATE ${links})
  target_compile_options(${exe} PRIVATE -fno-sanitize=all)
  target_link_options(${exe} PRIVATE -fno-sanitize=all)
endfunction()
