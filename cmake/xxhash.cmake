# The XXH3 hash is used as a header only (XXH_INLINE_ALL), from Debian's libxxhash-dev.
# That one header is copied into a folder of its own, so the cross compiler finds it
# without seeing the build machine's other headers.
set(XXHASH_HEADER /usr/include/xxhash.h CACHE FILEPATH "xxhash.h from libxxhash-dev")
if(NOT EXISTS ${XXHASH_HEADER})
  message(FATAL_ERROR "${XXHASH_HEADER} is missing: install libxxhash-dev (scripts/install-deps.sh does)")
endif()
set(XXHASH_INCLUDE_DIR ${CMAKE_BINARY_DIR}/xxhash)
configure_file(${XXHASH_HEADER} ${XXHASH_INCLUDE_DIR}/xxhash.h COPYONLY)
