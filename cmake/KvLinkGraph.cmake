# Writes every link of every target to ${PROJECT_BINARY_DIR}/kv-link-graph.txt once the
# whole project is configured: a line per target, "name<TAB>source folder<TAB>link items",
# whichever command made the links (kv_add_library, target_link_libraries, ...).
# scripts/check-layers reads it, so no link up the layers goes unseen.
function(_kv_link_graph_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _kv_link_graph_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(kv_write_link_graph)
  _kv_link_graph_targets(${PROJECT_SOURCE_DIR} targets)
  set(text "# target\tsource folder\tlink items (written by CMake; read by scripts/check-layers)\n")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(folder ${target} SOURCE_DIR)
    set(items)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(value ${target} ${property})
      if(value)
        list(APPEND items ${value})
      endif()
    endforeach()
    list(JOIN items "\t" items)
    string(APPEND text "${target}\t${folder}\t${items}\n")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/kv-link-graph.txt "${text}")
endfunction()

# Deferred to the end of the top-level directory, after every target_link_libraries.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kv_write_link_graph)
