# Build-time settings of the cloud account: the backend's base URL and publishable client key,
# the web page the browser returns to after signing in, and the Google Drive API origin; and the
# program's web host, whose guide page the settings panel opens.
# Packagers set the first three and the web host; the defaults are placeholders that reach nothing.
# Generates one header for the native side (the first three) and one module for the page (all of
# them and the page's request limits).

set(PLUMQUILL_BACKEND_URL "https://backend.plumquill.invalid" CACHE STRING
    "Cloud backend base URL: an https origin without a trailing slash")
set(PLUMQUILL_BACKEND_KEY "placeholder-publishable-key" CACHE STRING
    "The cloud backend's publishable client key")
set(PLUMQUILL_CALLBACK_URL "https://plumquill.invalid/desktop-callback/" CACHE STRING
    "Web sign-in callback page: an https URL whose path is /desktop-callback/")
set(PLUMQUILL_DRIVE_API_URL "https://www.googleapis.com" CACHE STRING
    "Google Drive API origin: an https origin without a trailing slash")
set(PLUMQUILL_WEB_HOST_URL "https://plumquill.invalid" CACHE STRING
    "The program's web host (its guide pages): an https origin without a trailing slash")

# How long each of the page's requests (backend and Drive) may take in all, and without a
# byte arriving: the limits of the native HTTP exchanges. Test builds shorten them.
set(PLUMQUILL_PAGE_REQUEST_LIMIT_MS 300000 CACHE STRING
    "The longest a request of the page may take, in milliseconds")
set(PLUMQUILL_PAGE_STALL_LIMIT_MS 120000 CACHE STRING
    "The longest a request of the page may go without a byte, in milliseconds")
foreach(_pq_setting PLUMQUILL_PAGE_REQUEST_LIMIT_MS PLUMQUILL_PAGE_STALL_LIMIT_MS)
  if(NOT "${${_pq_setting}}" MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "${_pq_setting} must be a whole number of milliseconds, got '${${_pq_setting}}'")
  endif()
endforeach()

# An origin is https with a lower-case host name, or plain http on this computer for test builds.
set(_pq_origin "(https://[a-z0-9.-]+|http://(127\\.0\\.0\\.1|localhost))(:[0-9]+)?")
foreach(_pq_setting PLUMQUILL_BACKEND_URL PLUMQUILL_DRIVE_API_URL PLUMQUILL_WEB_HOST_URL)
  if(NOT "${${_pq_setting}}" MATCHES "^${_pq_origin}$")
    message(FATAL_ERROR "${_pq_setting} must be an https origin without a trailing slash, got '${${_pq_setting}}'")
  endif()
endforeach()
if(NOT PLUMQUILL_CALLBACK_URL MATCHES "^${_pq_origin}/desktop-callback/$")
  message(FATAL_ERROR "PLUMQUILL_CALLBACK_URL must be an https URL whose path is /desktop-callback/ with no query, got '${PLUMQUILL_CALLBACK_URL}'")
endif()
# The key travels as an HTTP header value and sits in C++ and TypeScript string literals unescaped.
if(NOT PLUMQUILL_BACKEND_KEY MATCHES "^[A-Za-z0-9._~+/=-]+$")
  message(FATAL_ERROR "PLUMQUILL_BACKEND_KEY may hold only letters, digits and ._~+/=-")
endif()
if(PLUMQUILL_BACKEND_URL MATCHES "\\.invalid$")
  message(STATUS "PlumQuill cloud settings are placeholders: set PLUMQUILL_BACKEND_URL, PLUMQUILL_BACKEND_KEY and PLUMQUILL_CALLBACK_URL to connect accounts")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in ${PROJECT_BINARY_DIR}/generated/build_settings.h @ONLY)
# Each build folder has its own page settings: tools/build-page hands this module to the
# page's build, which imports it as "@plumquill/build-settings".
set(PLUMQUILL_PAGE_SETTINGS ${PROJECT_BINARY_DIR}/generated/build-settings.ts)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build-settings.ts.in ${PLUMQUILL_PAGE_SETTINGS} @ONLY)
