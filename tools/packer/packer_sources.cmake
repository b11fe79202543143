# The packer's sources, shared by the Windows build (packer.exe, this folder's CMake list)
# and the native build (native/CMakeLists.txt): one code path, only the file layer differs.
set(PACKER_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PACKER_COMMON ${CMAKE_CURRENT_LIST_DIR}/../../common)
set(PACKER_CORE_SOURCES
  ${PACKER_DIR}/main.cpp
  ${PACKER_DIR}/command_line.cpp
  ${PACKER_DIR}/project_file.cpp
  ${PACKER_DIR}/destination_rules.cpp
  ${PACKER_DIR}/file_collection.cpp
  ${PACKER_DIR}/exclusions.cpp
  ${PACKER_DIR}/file_system.cpp
  ${PACKER_DIR}/text_encoding.cpp
  ${PACKER_DIR}/stub_image.cpp
  ${PACKER_DIR}/resource_section.cpp
  ${PACKER_DIR}/version_resource.cpp
  ${PACKER_DIR}/setup_writer.cpp
  ${PACKER_COMMON}/setup_description_format.cpp
  ${PACKER_COMMON}/checksum_table.cpp
  ${PACKER_COMMON}/file_digest.cpp
  ${PACKER_COMMON}/file_digest_sse2.cpp
  ${PACKER_COMMON}/text.cpp)

# Compiles the built setup.exe into `target` as kSetupStub, so the packer is one file.
function(packer_embed_stub target stub)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/setup_stub.cpp)
  add_custom_command(OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${stub} -DOUTPUT=${generated} -P ${PACKER_DIR}/embed_stub.cmake
    DEPENDS ${stub} ${PACKER_DIR}/embed_stub.cmake
    COMMENT "Embedding the setup program into the packer")
  target_sources(${target} PRIVATE ${generated})
  target_include_directories(${target} PRIVATE ${PACKER_DIR} ${PACKER_COMMON} ${XXHASH_INCLUDE_DIR})
endfunction()
