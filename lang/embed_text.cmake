# cmake -DINPUT=file -DOUTPUT=file.cpp -P embed_text.cmake
# Writes the bytes of INPUT as kBuiltinLanguageBytes, with a zero byte after them.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Line breaks every 16 bytes keep the file friendly to editors and diffs.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from res/lang/lang.ini by lang/embed_text.cmake.\n"
  "#include \"builtin_language.h\"\n\n"
  "namespace wexo {\n\n"
  "const unsigned char kBuiltinLanguageBytes[] = {\n${bytes}0x00};\n"
  "const std::size_t kBuiltinLanguageSize = ${size};\n\n"
  "}  // namespace wexo\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
