# Build-time configuration of the client: the server base URL is the only setting.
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

# Warnings are errors in our own code only.
function(velunt_strict_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-error=deprecated-declarations)
endfunction()
