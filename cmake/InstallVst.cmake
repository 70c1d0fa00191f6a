# Installs a stripped copy of a plug-in module into a VST folder; the debug
# information goes into a separate file that the module names by a debug link.
#   cmake -DPLUGIN=<built .so> -DDEST=<folder> [-DDEBUG_FILE=<path>] -P InstallVst.cmake
# DEBUG_FILE defaults to <built .so>.debug, beside the build's module.
if(NOT PLUGIN OR NOT DEST)
    message(FATAL_ERROR "InstallVst.cmake needs -DPLUGIN=<module> -DDEST=<folder>")
endif()
find_program(OBJCOPY NAMES objcopy REQUIRED)
if(NOT DEBUG_FILE)
    set(DEBUG_FILE "${PLUGIN}.debug")
endif()

get_filename_component(name "${PLUGIN}" NAME)
file(MAKE_DIRECTORY "${DEST}")
# Written under a hidden temporary name and renamed, so a host scanning the
# folder never loads a half-written module.
set(staged "${DEST}/.${name}.part")

execute_process(COMMAND "${OBJCOPY}" --only-keep-debug "${PLUGIN}" "${DEBUG_FILE}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${OBJCOPY}" --strip-debug --strip-unneeded "--add-gnu-debuglink=${DEBUG_FILE}" "${PLUGIN}" "${staged}"
                COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${staged}" "${DEST}/${name}")

file(SIZE "${DEST}/${name}" size)
math(EXPR megabytes "(${size} + 524288) / 1048576")
message(STATUS "Installed ${DEST}/${name} (${megabytes} MB, stripped); debug information in ${DEBUG_FILE}")
