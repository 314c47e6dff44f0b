/*
 * Builds the shell command that extracts an archive, with its paths quoted, then runs it and folds
 * the ways it can end into one exit number.
 */
#include "install/unpack.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace installer {

std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

std::string unpack_command(const ArchiveForm& form, const std::string& archive, const std::string& folder) {
  const std::string program = form.program;
  // arj and rar take the target folder with a closing slash.
  if (program == "unzip") return "unzip -j -o -qq " + shell_quoted(archive) + " -d " + shell_quoted(folder);
  return program + " e -y " + shell_quoted(archive) + " " + shell_quoted(folder + "/");
}

int run_command(const std::string& command) {
  std::fflush(stdout);
  const int status = std::system((command + " </dev/null >/dev/null").c_str());
  // system() gives -1 when it could not start the child or fetch its status.
  if (status == -1) return 127;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A shell killed by signal 9 gives 137, so the result stays non-zero.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace installer
