# cmake -DINPUT=setup.exe -DOUTPUT=setup_stub.cpp -P embed_stub.cmake
# Writes the program's bytes as the definition of kSetupStub (setup_stub.h).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}.new "// Generated from ${INPUT} by embed_stub.cmake; do not edit.\n"
  "#include \"setup_stub.h\"\n"
  "extern const unsigned char kSetupStub[] = {${bytes}};\n"
  "extern const size_t kSetupStubSize = ${size};\n")
file(RENAME ${OUTPUT}.new ${OUTPUT})
