# Embeds the carried XSD schemas in quill_validation: at build time every
# src/validation/schemas/*.xsd becomes a byte array in a generated .cpp
# (the table declared in validation/embedded_files.h), kept byte for byte.
# Included by the top CMakeLists.txt; run with -P it writes the .cpp.
if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode: OUTPUT = the .cpp to write, FILES = ;-separated schema paths.
  set(body "")
  set(table "")
  set(index 0)
  foreach(file IN LISTS FILES)
    get_filename_component(name ${file} NAME)
    file(READ ${file} hex HEX)
    string(LENGTH "${hex}" hexLength)
    math(EXPR size "${hexLength} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
    string(APPEND body "const unsigned char kFile${index}[] = {\n${bytes}0x00};\n")
    string(APPEND table "    {\"${name}\", kFile${index}, ${size}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  file(WRITE ${OUTPUT}.tmp
    "// Generated from src/validation/schemas at build time; do not edit.\n"
    "#include \"validation/embedded_files.h\"\n\nnamespace {\n${body}}  // namespace\n\n"
    "namespace quill {\nconst EmbeddedFile kCarriedSchemaFiles[] = {\n${table}};\n"
    "const std::size_t kCarriedSchemaFileCount = ${index};\n}  // namespace quill\n")
  file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
  file(REMOVE ${OUTPUT}.tmp)
  return()
endif()

file(GLOB quill_schema_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/validation/schemas/*.xsd)
list(SORT quill_schema_files)
set(quill_schema_cpp ${CMAKE_BINARY_DIR}/generated/carried_schema_files.cpp)
add_custom_command(
  OUTPUT ${quill_schema_cpp}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${quill_schema_cpp} "-DFILES=${quill_schema_files}"
          -P ${CMAKE_SOURCE_DIR}/src/validation/embed_schemas.cmake
  DEPENDS ${quill_schema_files} ${CMAKE_SOURCE_DIR}/src/validation/embed_schemas.cmake
  COMMENT "Embedding the carried XSD schemas"
  VERBATIM)
target_sources(quill_validation PRIVATE ${quill_schema_cpp})
