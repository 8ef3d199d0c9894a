# vmx_plugin(<deliverable> KIND <DEC5|ARC5|MDC3> INFO "<information string>" SOURCES ... [LIBRARIES ...]
#            [OUTPUT_DIRECTORY dir])
# Builds <deliverable>.vmx for the target being configured (Linux shared object or 32-bit Windows DLL) with only
# its exports visible and its information string as string resource 1024.
function(vmx_plugin name)
  # PARSE_ARGV keeps the ";" between file patterns inside the one INFO value.
  cmake_parse_arguments(PARSE_ARGV 1 P "" "KIND;INFO;OUTPUT_DIRECTORY" "SOURCES;LIBRARIES")
  if(NOT P_KIND MATCHES "^(DEC5|ARC5|MDC3)$")
    message(FATAL_ERROR "${name}: KIND must be DEC5, ARC5 or MDC3")
  endif()
  if(NOT P_INFO MATCHES "^${P_KIND}/NOUSEMACBIN/[135]/[^/]+/[^/]+$")
    message(FATAL_ERROR "${name}: information string '${P_INFO}' does not match kind ${P_KIND}")
  endif()
  if(NOT P_OUTPUT_DIRECTORY)
    set(P_OUTPUT_DIRECTORY ${VMX_PLUGIN_DIR})
  endif()

  set(resource_sources)
  if(WIN32)
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${name}_info.rc)
    file(CONFIGURE OUTPUT ${rc} CONTENT "STRINGTABLE\nBEGIN\n  1024, \"@P_INFO@\"\nEND\n" @ONLY)
    list(APPEND resource_sources ${rc})
  else()
    set(gen ${CMAKE_CURRENT_BINARY_DIR}/${name}_info.cpp)
    file(CONFIGURE OUTPUT ${gen} CONTENT
"// Generated: the information string of ${name}, string resource 1024.
#include \"win.h\"
extern \"C\" const char* platform_resource_string(UINT id) {
    return id == 1024 ? \"@P_INFO@\" : nullptr;
}
" @ONLY)
    list(APPEND resource_sources ${gen})
  endif()

  add_library(${name} MODULE ${P_SOURCES} ${resource_sources})
  target_link_libraries(${name} PRIVATE vmx_entry vmx_foundation ${P_LIBRARIES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".vmx"
    LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIRECTORY}
    RUNTIME_OUTPUT_DIRECTORY ${P_OUTPUT_DIRECTORY})
  if(WIN32)
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--kill-at)
  else()
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  if(P_OUTPUT_DIRECTORY STREQUAL VMX_PLUGIN_DIR)
    set_property(GLOBAL APPEND PROPERTY VMX_PLUGINS ${name})
  endif()
endfunction()
