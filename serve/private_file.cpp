/*
 * Narrows a file's mode to its owner and logs the outcome, success or failure, through log_line().
 */
#include "serve/private_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "serve/log.h"

namespace serve {

void keep_private(const std::string& path) {
  struct stat st {};
  // Mode 0644 & 077 gives 044, so the file is changed; 0600 gives 0 and is left. Directories are
  // skipped.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) == 0) return;
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  if (chmod(path.c_str(), 0600) == 0)
    log_line(0, "Serve: " + path + " was open to others (mode " + mode + "); made 0600");
  else
    log_line(0, "Serve: " + path + " is open to others (mode " + mode + ") and cannot be made 0600: " +
                    std::strerror(errno) + "; chmod 600 " + path);
}

}  // namespace serve
