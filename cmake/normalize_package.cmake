# Run by cpack once a package is made (cmake/normalize_package.py).
execute_process(COMMAND "${CPACK_SOINSU_PYTHON}" "${CPACK_SOINSU_SOURCE_DIR}/cmake/normalize_package.py"
	${CPACK_PACKAGE_FILES} RESULT_VARIABLE failed)
if(failed)
	message(FATAL_ERROR "the package could not be normalized")
endif()
