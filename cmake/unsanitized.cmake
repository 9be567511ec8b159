# plim_unsanitized(TARGET): builds a generator tool without the sanitisers and
# fuzzing instrumentation of the test build. The tools run on every build that
# changes them and loop over millions of pixels and samples; what they write
# is checked by the content tests instead.
function(plim_unsanitized target)
  foreach(prop COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(opts ${target} ${prop})
    if(opts)
      list(FILTER opts EXCLUDE REGEX "^-fsanitize")
      set_target_properties(${target} PROPERTIES ${prop} "${opts}")
    endif()
  endforeach()
endfunction()
