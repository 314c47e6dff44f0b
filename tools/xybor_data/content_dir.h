// Where the shipped content is when the command line names no folder.
#pragma once

#include <string>

namespace xybor::content {

// An installed program (PREFIX/games/xybor-data, PREFIX/bin/xbase-check...)
// finds the content beside it in PREFIX/share/games/xybor, wherever PREFIX
// lies (/usr, /usr/local, a staging root); a program run from the build
// tree finds the content/ of the source tree it was built from.
std::string default_content_dir();

}  // namespace xybor::content
