// The change mark of a structural index: a small file beside the CDX
// (PLAYERS.CDX -> PLAYERS.CHG), where no xBase program looks. The CDX and DBF
// headers belong to the formats and to the other programs that write them.
//
// A writer sets the mark once it holds the index byte exclusively and
// before it writes the first page, and clears it after the last one. So
// whoever holds the index byte (shared or exclusive) and finds the mark set
// knows that its writer died half way. The first writable open makes the
// file; a table whose directory cannot take it is changed without a mark.
//
// The mark's four bytes are mapped into memory, shared with every other
// process that maps them: setting, clearing and reading the mark cost no
// system call, and a mark set by a process that is killed stays in the file.
// Where the file cannot be mapped, or on a file system other hosts may
// share, it is read and written as any file.
#pragma once

#include <memory>
#include <string>

#include "platform/table/file_io.h"

namespace xtable {

class ChangeMark {
 public:
  ChangeMark(std::string path, bool writable);
  ~ChangeMark();
  ChangeMark(const ChangeMark&) = delete;
  ChangeMark& operator=(const ChangeMark&) = delete;
  const std::string& path() const { return path_; }
  // Sets the mark; false when there is no mark file to set it in.
  bool set();
  void clear();
  // Reads the mark (opening the file when another program has made it since).
  bool is_set();

 private:
  bool attach();
  std::string path_;
  bool writable_;
  std::shared_ptr<File> file_;
  volatile unsigned char* map_ = nullptr;  // the file's first bytes, when mapped
};

// The mark file's path for the CDX at cdx_path.
std::string change_mark_path(const std::string& cdx_path);

}  // namespace xtable
