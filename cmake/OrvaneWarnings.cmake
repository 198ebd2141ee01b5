# Compiler warnings, set on each target rather than for the whole tree, so
# that what a target is compiled with can be read from the target itself.
option(ORVANE_WERROR "Treat compiler warnings as errors" OFF)

# The warnings every target of ours compiles with.
function(orvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${ORVANE_WERROR}>:-Werror>)
endfunction()

# Calls orvane_warnings on every target that compiles code below dir, so a
# target added anywhere in the tree gets the same warnings without a line of
# its own. Run once, after every folder has been added.
function(orvane_warnings_everywhere dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      orvane_warnings(${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    orvane_warnings_everywhere(${subdir})
  endforeach()
endfunction()
