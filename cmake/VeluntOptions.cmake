# Build-time configuration of the client and the dev server.
set(VELUNT_SERVER_BASE_URL "http://127.0.0.1:8787/api" CACHE STRING
    "Base URL of the Velunt server API (https, or http on a loopback host)")

# Plain http would expose tokens and passwords on the wire; allow it only for a
# server on this machine.
if(NOT VELUNT_SERVER_BASE_URL MATCHES "^https://[^/]+")
  if(NOT VELUNT_SERVER_BASE_URL MATCHES "^http://(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|localhost|\\[::1\\])(:[0-9]+)?(/|$)")
    message(FATAL_ERROR
      "VELUNT_SERVER_BASE_URL must use https unless its host is loopback: ${VELUNT_SERVER_BASE_URL}")
  endif()
endif()

# The words a staff member confirms an incident bundle with. The service
# refuses a bundle without them, so client and dev server take them from this
# one setting (as the compile definition VELUNT_INCIDENT_CONFIRMATION).
set(VELUNT_INCIDENT_CONFIRMATION "I understand" CACHE STRING
    "Acknowledgement phrase the incident bundle command requires")
add_compile_definitions(VELUNT_INCIDENT_CONFIRMATION="${VELUNT_INCIDENT_CONFIRMATION}")

# Warnings are errors in our own code only.
function(velunt_strict_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-error=deprecated-declarations)
endfunction()

# Qt 6.4's generated QML type registrations include each registered header by
# its bare name: the folders of a module's headers that register a type go on
# its include path.
function(velunt_qml_registrations_find_headers target sources)
  set(folders "")
  foreach(source IN LISTS sources)
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
    endif()
    if(source MATCHES "\\.h$")
      file(STRINGS "${source}" registrations REGEX "^ *QML_")
      if(registrations)
        get_filename_component(folder "${source}" DIRECTORY)
        list(APPEND folders "${folder}")
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  target_include_directories(${target} PRIVATE ${folders})
endfunction()
