# The layers as the include lines show them: a file includes headers of its own
# folder and of lower ones only (res/ is the lowest, app/ the highest; the
# feature folders search/, edit/ and output/ stand side by side and include
# none of each other), also not through "../". And no file looks for classes
# by name or probes for members: the command state carries what the frame needs.
# Run as: cmake -DSOURCE_DIR=<tree> -P check_layers.cmake
set(rank_res 0)
set(rank_base 1)
set(rank_table 2)
set(rank_sort 3)
set(rank_search 4)
set(rank_edit 4)
set(rank_output 4)
set(rank_document 5)
set(rank_app 6)
set(folders res base table sort search edit output document app)

set(problems "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(src IN LISTS sources)
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${src})
    file(STRINGS ${src} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
      if(header MATCHES "\\.\\./")
        string(APPEND problems "${shown}: includes through ../: ${header}\n")
        continue()
      endif()
      if(NOT header MATCHES "^([a-z]+)/")
        continue()
      endif()
      set(target ${CMAKE_MATCH_1})
      if(NOT DEFINED rank_${target} OR target STREQUAL folder)
        continue()
      endif()
      if(rank_${target} GREATER rank_${folder} OR rank_${target} EQUAL rank_${folder})
        string(APPEND problems "${shown}: ${folder}/ includes ${header}, not below it\n")
      endif()
    endforeach()
    file(STRINGS ${src} probes REGEX "inherits\\(\"|requires[ \t]*\\{")
    foreach(line IN LISTS probes)
      string(APPEND problems "${shown}: probe: ${line}\n")
    endforeach()
  endforeach()
endforeach()

# Tests, benchmarks and fuzzers neither.
file(GLOB_RECURSE others ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/bench/*.cpp
     ${SOURCE_DIR}/fuzz/*.cpp)
foreach(src IN LISTS others)
  file(RELATIVE_PATH shown ${SOURCE_DIR} ${src})
  file(STRINGS ${src} probes REGEX "inherits\\(\"|requires[ \t]*\\{")
  foreach(line IN LISTS probes)
    string(APPEND problems "${shown}: probe: ${line}\n")
  endforeach()
endforeach()

# The column header is told what it shows through its own functions and
# signals and includes no view, so view and header never call each other.
file(GLOB header_sources ${SOURCE_DIR}/table/CRowvexHeader.*)
foreach(src IN LISTS header_sources)
  file(RELATIVE_PATH shown ${SOURCE_DIR} ${src})
  file(STRINGS ${src} back REGEX "^[ \t]*#[ \t]*include[ \t]*\"table/CRowvexView.h\"")
  if(back)
    string(APPEND problems "${shown}: the header includes the view\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "Layer rule broken:\n${problems}")
endif()
message(STATUS "Layers hold")
