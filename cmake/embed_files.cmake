# Writes OUT, a C++ file that holds the files of FILES (paths separated by
# "|") as byte arrays and the table that FindWebAsset (sim/web_assets.h)
# searches, each under its file name.
#   cmake -DOUT=web_assets.cpp "-DFILES=a.html|b.js" -P embed_files.cmake
string(REPLACE "|" ";" FILES "${FILES}")
set(arrays "")
set(rows "")
set(index 0)
foreach(file IN LISTS FILES)
  get_filename_component(name ${file} NAME)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Lines of 24 bytes keep the file readable in an editor.
  string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "constexpr unsigned char kFile${index}[] = {\n    ${bytes}0x00};\n")
  string(APPEND rows "    {\"${name}\", {reinterpret_cast<const char*>(kFile${index}), ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
set(text "// Written by cmake/embed_files.cmake from sim/web/; not to be edited.
#include \"sim/web_assets.h\"

namespace tarn::sim {
namespace {

${arrays}
const WebAsset kAssets[] = {
${rows}};

}  // namespace

const WebAsset* FindWebAsset(std::string_view name) {
  for (const WebAsset& asset : kAssets) {
    if (asset.name == name) return &asset;
  }
  return nullptr;
}

}  // namespace tarn::sim
")
# Rewritten only when it changes, so that an unchanged page rebuilds nothing.
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUT} "${text}")
