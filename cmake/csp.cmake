# The page's Content-Security-Policy, web/csp.txt: one line that the page (web-site.cmake),
# the score server (server/) and the nginx site (deploy/nginx-site.sh) all send. Read and
# checked here once, as SKYSCREE_CSP; a change to the file configures the build again.
set(CSP_FILE ${CMAKE_SOURCE_DIR}/web/csp.txt)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CSP_FILE})
file(READ ${CSP_FILE} SKYSCREE_CSP)
if(NOT SKYSCREE_CSP MATCHES "^[^\"\r\n]*[^\" \t\r\n]\n?$")
  message(FATAL_ERROR "web/csp.txt must hold the policy on one line, without trailing spaces")
endif()
string(STRIP "${SKYSCREE_CSP}" SKYSCREE_CSP)
