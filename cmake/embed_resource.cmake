# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAME=<resource name> [-DSOURCE_DIR=<dir>]
#       -P embed_resource.cmake
# Writes a source file that registers the bytes of INPUT as resource NAME
# (platform/ui/resources.h) when the program starts. The file names INPUT
# relative to SOURCE_DIR, so it is the same in every clone (and the compiler
# cache serves it).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
string(MAKE_C_IDENTIFIER "${NAME}" id)
if(SOURCE_DIR)
  file(RELATIVE_PATH origin "${SOURCE_DIR}" "${INPUT}")
else()
  get_filename_component(origin "${INPUT}" NAME)
endif()
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${origin}; do not edit.
#include \"platform/ui/resources.h\"

namespace {
const unsigned char kBytes[${size} + 1] = {
    ${bytes}
};
const vxl::ui::TResourceRegistration kRegistration_${id}(\"${NAME}\", kBytes, ${size});
}  // namespace
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
