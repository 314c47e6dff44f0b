// The program's answers to `xybor --help` and `xybor --version`, given before
// anything of the door kit or the tables starts.
#pragma once

// True when the command line asks for one of them; the answer is printed on
// standard output and `status` is the exit code.
bool about_request(int argc, char** argv, int& status);
