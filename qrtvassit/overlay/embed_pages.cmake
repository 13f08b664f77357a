# Writes a C++ source that holds the overlay's page files as byte arrays.
# -D OUT=<file.cpp> -D DIR=<pages folder>
set(entries
  "/chat|text/html|chat.html"
  "/gifts|text/html|gifts.html"
  "/overlay.css|text/css|overlay.css"
  "/overlay.js|text/javascript|overlay.js")
set(body "// Generated from qrtvassit/overlay/pages by embed_pages.cmake; do not edit.\n")
string(APPEND body "#include \"qrtvassit/overlay/page_files.h\"\n\n#include <array>\n\nnamespace qr::overlay {\nnamespace {\n")
set(table "")
set(index 0)
foreach(entry IN LISTS entries)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 url)
  list(GET parts 1 type)
  list(GET parts 2 name)
  file(READ "${DIR}/${name}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "const unsigned char kFile${index}[] = {${bytes}0};\n")
  string(APPEND table "    PageFile{\"${url}\", \"${type}\", std::string_view(reinterpret_cast<const char*>(kFile${index}), ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "\nconst std::array<PageFile, ${index}> kFiles = {\n${table}};\n\n}  // namespace\n\n")
string(APPEND body "const PageFile* FindPageFile(std::string_view path) {\n  for (const PageFile& file : kFiles)\n    if (file.path == path) return &file;\n  return nullptr;\n}\n\n}  // namespace qr::overlay\n")
file(WRITE "${OUT}.tmp" "${body}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
