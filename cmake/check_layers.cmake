# Fails the build when a source includes a file of a layer above its own. Run by the
# build (cmake -P) with ROOT set to the source tree; quoted includes only, resolved the
# way the compiler does: beside the including file first, then common/ and the root.
#
cmake_minimum_required(VERSION 3.20)

# The layers, bottom first: each is a folder, and may include its own files and those of
# the layers it names. The setup program's model (CSetup, the globals, the wizard's ids)
# sits below the engine, the engine below the pages, the pages below the wizard and its
# entry point. The two other programs stand on common/ alone.
set(layer_folders common model engine pages wizard uninstaller tools/packer)
set(common_below)
set(model_below common)
set(engine_below common model)
set(pages_below common model engine)
set(wizard_below common model engine pages)
set(uninstaller_below common)
set(tools/packer_below common)

foreach(layer IN LISTS layer_folders)
  file(GLOB files RELATIVE ${ROOT} ${ROOT}/${layer}/*)
  list(FILTER files INCLUDE REGEX "\\.(h|cpp|rc)$")
  set(${layer}_members ${files})
  foreach(file IN LISTS files)
    set(layer_of_${file} ${layer})
  endforeach()
endforeach()

set(violations)
foreach(layer IN LISTS layer_folders)
  set(allowed ${layer} ${${layer}_below})
  foreach(file IN LISTS ${layer}_members)
    file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    get_filename_component(folder ${file} DIRECTORY)
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" name "${line}")
      set(target)
      foreach(candidate ${ROOT}/${folder}/${name} ${ROOT}/common/${name} ${ROOT}/${name})
        if(NOT target AND EXISTS ${candidate})
          file(RELATIVE_PATH target ${ROOT} ${candidate})
          get_filename_component(target ${target} ABSOLUTE BASE_DIR /)
          string(REGEX REPLACE "^/" "" target ${target})
        endif()
      endforeach()
      if(NOT target OR NOT DEFINED layer_of_${target})
        continue()  # a system header, or a generated file outside every layer
      endif()
      set(target_layer ${layer_of_${target}})
      if(NOT target_layer IN_LIST allowed)
        list(APPEND violations "${file} (${layer}) includes ${target} (${target_layer})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "An include points up the layers:\n  ${text}")
endif()
