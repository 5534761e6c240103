# Brings the native programs that the browser edition is compared with up to
# date in a native build of this project: the web-host preset's, configured
# here when it does not exist yet; any other must be configured with
# FUZEKI_WEB_HOST_TOOLS=ON beforehand.
#
#   cmake -DSOURCE_DIR=... -DHOST_BUILD=... -P host_tools.cmake
set(preset_build ${SOURCE_DIR}/build/web-host)
if(NOT EXISTS ${HOST_BUILD}/CMakeCache.txt)
  if(NOT HOST_BUILD STREQUAL preset_build)
    message(FATAL_ERROR "${HOST_BUILD} is not configured: configure it with -DFUZEKI_WEB_HOST_TOOLS=ON")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --preset web-host
    WORKING_DIRECTORY ${SOURCE_DIR} COMMAND_ERROR_IS_FATAL ANY)
endif()
load_cache(${HOST_BUILD} READ_WITH_PREFIX HOST_ FUZEKI_WEB_HOST_TOOLS)
if(NOT HOST_FUZEKI_WEB_HOST_TOOLS)
  message(FATAL_ERROR "${HOST_BUILD} was configured without FUZEKI_WEB_HOST_TOOLS=ON")
endif()
# A build of its own, not a part of the web build's make: nothing to do when
# the native build is current.
unset(ENV{MAKEFLAGS})
unset(ENV{MAKELEVEL})
unset(ENV{MFLAGS})
execute_process(COMMAND ${CMAKE_COMMAND} --build ${HOST_BUILD} --target fuzeki_web_host_tools
  COMMAND_ERROR_IS_FATAL ANY)
