# The layers of the tree (README, Layout): the core and the GUI libraries below the program's
# composition link no platform library, and a platform library links no library of ours but
# the interfaces (the session's choice also the two desktops it chooses between). Checked when
# the build is configured, so that a link across the layers fails as an include across them
# does.

# Every library of ours that `target` reaches through its links.
function(vellicor_reached_libraries target out)
  set(reached)
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    get_target_property(type ${current} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${current} LINK_LIBRARIES)
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<(LINK_ONLY|TARGET_OBJECTS):(.*)>$" "\\2" link "${link}")
      if(link MATCHES "^vellicor_" AND TARGET ${link} AND NOT link IN_LIST reached)
        list(APPEND reached ${link})
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${reached} PARENT_SCOPE)
endfunction()

function(vellicor_check_layers)
  set(products vellicor_interfaces vellicor_image vellicor_export vellicor_routine vellicor_ftp
    vellicor_settings vellicor_dialog_builder vellicor_shell)
  foreach(product IN LISTS products)
    if(TARGET ${product})
      vellicor_reached_libraries(${product} reached)
      list(FILTER reached INCLUDE REGEX "^vellicor_platform_")
      if(reached)
        message(FATAL_ERROR "${product} links the platform: ${reached}")
      endif()
    endif()
  endforeach()
  set(choices vellicor_platform_x11 vellicor_platform_wayland)
  get_directory_property(platforms DIRECTORY ${PROJECT_SOURCE_DIR}/platform BUILDSYSTEM_TARGETS)
  foreach(folder posix curl x11 qt wayland session)
    if(IS_DIRECTORY ${PROJECT_BINARY_DIR}/platform/${folder})
      get_directory_property(targets DIRECTORY ${PROJECT_SOURCE_DIR}/platform/${folder}
        BUILDSYSTEM_TARGETS)
      list(APPEND platforms ${targets})
    endif()
  endforeach()
  foreach(platform IN LISTS platforms)
    vellicor_reached_libraries(${platform} reached)
    list(REMOVE_ITEM reached vellicor_interfaces vellicor_platform_files_objects)
    if(platform STREQUAL "vellicor_platform_session")
      list(REMOVE_ITEM reached ${choices})
    endif()
    if(reached)
      message(FATAL_ERROR "${platform} links more than the interfaces: ${reached}")
    endif()
  endforeach()
endfunction()

vellicor_check_layers()

# What the link check above cannot see: a core library that calls a function only a platform
# library defines links no platform, yet the program's link ties it to one. The core's
# undefined symbols must resolve within the core and the C++ and C runtime.
if(VELLICOR_BUILD_TESTS)
  set(core_archives)
  foreach(library vellicor_interfaces vellicor_image vellicor_export vellicor_routine
                  vellicor_ftp vellicor_settings)
    list(APPEND core_archives $<TARGET_FILE:${library}>)
  endforeach()
  add_test(NAME layers.CoreSymbols
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/check-core-symbols.sh ${CMAKE_CXX_COMPILER}
            ${core_archives})
endif()
