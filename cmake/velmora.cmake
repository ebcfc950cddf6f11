# One static library per source folder, made of every .cpp/.c below it.
# New files join their folder's library without touching a CMakeLists.txt.
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT srcs)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  # Vector kernels (*_vector.cpp) are compiled once per instruction set by Highway, which
  # includes such a file into itself: each stands alone, outside the batches. Their sums must
  # round exactly as the plain loops do, so no multiply and add is ever fused.
  set(vector_srcs ${srcs})
  list(FILTER vector_srcs INCLUDE REGEX "_vector\\.cpp$")
  set_source_files_properties(${vector_srcs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON COMPILE_OPTIONS -ffp-contract=off)
  add_library(${name} STATIC ${srcs})
  # Sources are compiled in batches, which roughly halves a clean build; file-local helpers
  # therefore need names of their own within the folder.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_compile_definitions(${name} PRIVATE VELMORA_BITS=${VELMORA_BITS})
endfunction()
