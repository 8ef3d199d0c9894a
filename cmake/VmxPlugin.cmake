# vmx_plugin(<deliverable> KIND <DEC5|ARC5|MDC3> INFO "<information string>" SOURCES ... [LIBRARIES ...]
#            [HIDE_EXPORTS_OF <static library target>...] [OUTPUT_DIRECTORY dir])
# Builds <deliverable>.vmx for the target being configured (Linux shared object or 32-bit Windows DLL) with only
# its exports visible and its information string as string resource 1024 (on Linux also an ELF note, which a
# host reads without loading the plug-in). Every export of a linked static
# library becomes the plug-in's too, except those of the libraries named in HIDE_EXPORTS_OF.
function(vmx_plugin name)
  # PARSE_ARGV keeps the ";" between file patterns inside the one INFO value.
  cmake_parse_arguments(PARSE_ARGV 1 P "" "KIND;INFO;OUTPUT_DIRECTORY" "SOURCES;LIBRARIES;HIDE_EXPORTS_OF")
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
"// Generated: the information string of ${name}, string resource 1024. It is also an ELF note (name
// \"Vexilmora\", type 1024), which the linker places near the start of the file, where a host reads it without
// loading the plug-in, as it reads a DLL's string table.
#include <cstdint>
#include \"win.h\"
namespace {
constexpr char info[] = \"@P_INFO@\";
struct note {
    uint32_t name_size, desc_size, type;
    char name[12];
    char desc[(sizeof(info) + 3) / 4 * 4];
};
__attribute__((section(\".note.vmx\"), used, aligned(4)))
const note info_note = {10, sizeof(info), 1024, \"Vexilmora\", \"@P_INFO@\"};
}  // namespace
extern \"C\" const char* platform_resource_string(UINT id) {
    return id == 1024 ? info_note.desc : nullptr;
}
" @ONLY)
    list(APPEND resource_sources ${gen})
  endif()

  add_library(${name} MODULE ${P_SOURCES} ${resource_sources})
  set(hidden_copies)
  foreach(lib ${P_HIDE_EXPORTS_OF})
    if(WIN32)
      # The linker exports whatever a linked object marks dllexport and has no option against it, so the
      # plug-in links a copy of the library without the objects' export directives, ahead of the library.
      _vmx_hidden_copy(${lib} copy)
      list(APPEND hidden_copies ${copy})
      add_dependencies(${name} ${lib}_hidden_copy)
    else()
      target_link_options(${name} PRIVATE -Wl,--exclude-libs,$<TARGET_FILE_NAME:${lib}>)
    endif()
  endforeach()
  # The plug-in's own libraries first: foundation objects they pull in come from the hidden copies as well.
  target_link_libraries(${name} PRIVATE vmx_entry ${P_LIBRARIES} ${hidden_copies} vmx_foundation)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".vmx"
    LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIRECTORY}
    RUNTIME_OUTPUT_DIRECTORY ${P_OUTPUT_DIRECTORY})
  if(WIN32)
    # Static run-times: a viewer loads the DLL on its own. No --kill-at: the exports are C functions, whose
    # names carry no decoration anyway, and a window procedure keeps its "@16" as a host expects it. A release
    # DLL leaves out the symbols the mingw run-time objects bring along.
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++ $<$<CONFIG:Release>:-s>)
  else()
    target_link_options(${name} PRIVATE -Wl,--no-undefined
      -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/plugin-exports.map)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/plugin-exports.map)
  endif()
  if(P_OUTPUT_DIRECTORY STREQUAL VMX_PLUGIN_DIR)
    set_property(GLOBAL APPEND PROPERTY VMX_PLUGINS ${name})
  endif()
endfunction()

# Windows: lib<name>-hidden.a, the static library without its ".drectve" sections (the export directives), made
# once for every plug-in that hides the library's exports. Its path goes to out_var.
function(_vmx_hidden_copy lib out_var)
  set(copy ${CMAKE_BINARY_DIR}/hidden-exports/lib${lib}-hidden.a)
  set(${out_var} ${copy} PARENT_SCOPE)
  if(TARGET ${lib}_hidden_copy)
    return()
  endif()
  add_custom_command(OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/hidden-exports
    COMMAND ${CMAKE_OBJCOPY} --remove-section=.drectve $<TARGET_FILE:${lib}> ${copy}
    DEPENDS ${lib}
    COMMENT "Copying ${lib} without its exports")
  add_custom_target(${lib}_hidden_copy DEPENDS ${copy})
endfunction()
