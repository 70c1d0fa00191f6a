# Packing the factory presets again gives the very bytes of the build's
# archive: no time, file order or machine detail reaches it.
#   cmake -DTOOL=<factoryzip> -DSOURCE=<presets/factory> -DBUILT=<archive> -DSCRATCH=<folder> -P CompareFactoryArchive.cmake
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(COMMAND "${TOOL}" "${SOURCE}" "${SCRATCH}/again.zip" RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
    message(FATAL_ERROR "factoryzip failed")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${BUILT}" "${SCRATCH}/again.zip" RESULT_VARIABLE differs)
file(REMOVE_RECURSE "${SCRATCH}")
if(NOT differs EQUAL 0)
    message(FATAL_ERROR "the factory archive differs from a second packing of the same presets")
endif()
