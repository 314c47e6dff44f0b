/*
 * Keeps a four-byte mark at the start of a small file next to the index. set writes the mark and
 * clear overwrites it with zeros, leaving the file in place, so is_set compares contents and does
 * not go by the file's existence.
 */
#include "platform/table/change_mark.h"

#include <cstring>

namespace xtable {

namespace {

constexpr char kMark[4] = {'C', 'H', 'N', 'G'};

}  // namespace

std::string change_mark_path(const std::string& cdx_path) {
  size_t slash = cdx_path.rfind('/');
  size_t dot = cdx_path.rfind('.');
  // A dot before the last slash belongs to a directory: "data.v1/PLAYERS" gives
  // "data.v1/PLAYERS.CHG".
  std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? cdx_path
                                                                                             : cdx_path.substr(0, dot);
  return stem + ".CHG";
}

ChangeMark::ChangeMark(std::string path, bool writable) : path_(std::move(path)), writable_(writable) {
  std::string why;
  file_ = writable_ ? File::open_or_create(path_, &why) : File::open(path_, &why);
  // The file may open for reading only; set then answers false and clear does nothing.
  if (file_ && !file_->writable()) writable_ = false;
}

bool ChangeMark::set() {
  if (!writable_ || !file_) return false;
  file_->write(0, kMark, sizeof kMark);
  return true;
}

void ChangeMark::clear() {
  if (!writable_ || !file_) return;
  static const char zero[4] = {0, 0, 0, 0};
  file_->write(0, zero, sizeof zero);
}

bool ChangeMark::is_set() {
  if (!file_) {
    std::string why;
    file_ = File::open(path_, &why);
    if (!file_) return false;
  }
  char b[4];
  return file_->read_some(0, b, sizeof b) == sizeof b && std::memcmp(b, kMark, sizeof b) == 0;
}

}  // namespace xtable
