#include "platform/table/change_mark.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <cstring>

namespace xtable {

namespace {

constexpr char kMark[4] = {'C', 'H', 'N', 'G'};
constexpr size_t kMarkLen = sizeof kMark;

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
  if (file_ && !file_->writable()) writable_ = false;
  attach();
}

ChangeMark::~ChangeMark() {
  if (map_) ::munmap(const_cast<unsigned char*>(map_), kMarkLen);
}

// Maps the mark's bytes (not on a file system other hosts may share, where
// a mapped page need not follow their writes). A new file is first given room for them on the
// disk (so that writing the mapped page never needs a block the disk may
// not have); room is given, never bytes written, so that a mark another
// process set meanwhile stays as it is.
bool ChangeMark::attach() {
  if (map_) return true;
  if (!file_ || file_->network_fs()) return false;
  try {
    if (file_->size() < kMarkLen) {
      if (!writable_) return false;
      if (::fallocate(file_->fd(), 0, 0, kMarkLen) != 0) return false;
    }
  } catch (const Fault&) {
    return false;
  }
  void* m = ::mmap(nullptr, kMarkLen, writable_ ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, file_->fd(), 0);
  if (m == MAP_FAILED) return false;
  map_ = static_cast<volatile unsigned char*>(m);
  return true;
}

bool ChangeMark::set() {
  if (!writable_ || !file_) return false;
  if (attach()) {
    for (size_t i = 0; i < kMarkLen; ++i) map_[i] = static_cast<unsigned char>(kMark[i]);
    return true;
  }
  file_->write(0, kMark, kMarkLen);
  return true;
}

void ChangeMark::clear() {
  if (!writable_ || !file_) return;
  if (attach()) {
    for (size_t i = 0; i < kMarkLen; ++i) map_[i] = 0;
    return;
  }
  static const char zero[kMarkLen] = {0, 0, 0, 0};
  file_->write(0, zero, kMarkLen);
}

bool ChangeMark::is_set() {
  if (!file_) {
    std::string why;
    file_ = File::open(path_, &why);
    if (!file_) return false;
  }
  char b[kMarkLen];
  if (attach()) {
    for (size_t i = 0; i < kMarkLen; ++i) b[i] = static_cast<char>(map_[i]);
    return std::memcmp(b, kMark, kMarkLen) == 0;
  }
  return file_->read_some(0, b, kMarkLen) == kMarkLen && std::memcmp(b, kMark, kMarkLen) == 0;
}

}  // namespace xtable
