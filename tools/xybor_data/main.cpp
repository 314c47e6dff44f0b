// xybor-data: builds a game directory from content/ and checks content.
//
//   xybor-data check [--content DIR]
//   xybor-data build [GAMEDIR] [--content DIR] [--replace]   (GAMEDIR default build/game)
//
// A build goes into a new folder and replaces GAMEDIR whole once complete;
// a GAMEDIR that holds agents is replaced only with --replace.
//
// Exit status: 0 done; 1 the content breaks a rule (each finding printed as
// "file:line:col: what" on standard error); 2 wrong usage or a file that
// cannot be written.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/xybor_data/content.h"
#include "tools/xybor_data/content_dir.h"
#include "tools/xybor_data/gamedir.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: xybor-data check [--content DIR]\n"
               "       xybor-data build [GAMEDIR] [--content DIR] [--replace]\n"
               "GAMEDIR defaults to build/game; DIR to %s. A GAMEDIR that holds agents\n"
               "is replaced only with --replace (the agents are lost then).\n",
               xybor::content::default_content_dir().c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace xybor::content;
  if (argc < 2) return usage();
  const std::string command = argv[1];
  if (command == "--help" || command == "-h") {
    usage();
    return 0;
  }
  if (command != "check" && command != "build") return usage();
  std::string content_dir = default_content_dir();
  std::string game_dir = "build/game";
  bool game_dir_given = false;
  bool replace = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--content") == 0 && i + 1 < argc) {
      content_dir = argv[++i];
    } else if (command == "build" && std::strcmp(argv[i], "--replace") == 0) {
      replace = true;
    } else if (command == "build" && !game_dir_given && argv[i][0] != '-') {
      game_dir = argv[i];
      game_dir_given = true;
    } else {
      return usage();
    }
  }
  Content content;
  Diags diags;
  if (!load_and_check(content_dir, content, diags)) {
    std::fputs(diags.text().c_str(), stderr);
    std::fprintf(stderr, "xybor-data: %zu problem(s) in %s\n", diags.size(), content_dir.c_str());
    return 1;
  }
  if (command == "check") return 0;
  if (!build_game_directory(content, game_dir, replace, diags)) {
    std::fputs(diags.text().c_str(), stderr);
    return 2;
  }
  return 0;
}
