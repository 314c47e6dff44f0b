// A writer's open mends a table whose file was cut short: every whole record
// stays, the piece of a record cut short is put aside in NAME.CUT beside the
// table (nothing of it is thrown away), the file ends after the last whole
// record and the header counts the records it holds.
//
// A cut end looks exactly like another program's append in its middle: the
// appender holds the header lock and the new record's lock until the record
// and the count are written (the FoxPro scheme, lock.h). So the mend waits
// for neither: it takes the header lock and the locks of every record past
// the whole ones without waiting, looks again, and changes nothing when any
// of them is held; the next open mends what is still cut then.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/table/dbf_end.h"
#include "platform/table/table.h"

namespace xtable {

namespace {

std::string plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Appends the piece to `path`, made when missing with the table directory's
// owner and mode. Returns "" or why it could not.
std::string keep_piece(const std::string& path, const std::vector<uint8_t>& piece) {
  const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
  int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0600);
  if (fd >= 0) {
    adopt_directory_owner(fd, path);
  } else if (errno == EEXIST) {
    fd = ::open(path.c_str(), flags);
  }
  if (fd < 0) return std::strerror(errno);
  const ssize_t written = ::write(fd, piece.data(), piece.size());
  const int error = errno;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (written != ssize_t(piece.size())) return written < 0 ? std::strerror(error) : "the disk is full";
  if (!synced) return "it cannot be written to the disk";
  return "";
}

}  // namespace

bool Table::mend_cut_end() {
  if (!dbf_end(*dbf_, layout_).cut()) return false;
  ScopedLock header, beyond;
  if (!header.take(*dbf_, locks_.header(), 1, LockMode::exclusive, 1)) return false;  // an append is under way
  DbfEnd end = dbf_end(*dbf_, layout_);
  if (!end.cut()) return false;
  // The records past the whole ones, from the first missing one to the last
  // the header counts: one range in either lock area.
  const uint64_t last = std::min<uint64_t>(std::max<uint64_t>(end.header_count, uint64_t(end.whole) + 1), kLockTop - 1);
  uint64_t off, len;
  if (locks_.forward) {
    off = locks_.record(end.whole + 1);
    const uint64_t top = std::min<uint64_t>(kLockTop, kForwardBase + layout_.record_offset(uint32_t(last)) + 1);
    len = top > off ? top - off : 1;
  } else {
    off = kLockTop - last;
    len = last - end.whole;
  }
  if (!beyond.take(*dbf_, off, len, LockMode::exclusive, 1)) return false;  // another program writes there
  end = dbf_end(*dbf_, layout_);
  if (!end.cut()) return false;

  const uint64_t cut_at = layout_.record_offset(end.whole + 1);
  const std::string whole = plural(end.whole, "whole record is", "whole records are");
  std::string said;
  if (end.piece) {
    said = dbf_->name() + ": record " + std::to_string(uint64_t(end.whole) + 1) + " was cut short (" +
           std::to_string(end.piece) + " of its " + std::to_string(layout_.record_len) + " bytes)";
    if (end.header_count > end.whole + 1) said += " and the header counted " + plural(end.header_count, "record", "records");
    std::vector<uint8_t> piece(end.piece);
    dbf_->read(cut_at, piece.data(), piece.size());
    std::string cut_path = find_file_nocase(dir_, base_ + ".CUT");
    if (cut_path.empty()) cut_path = dir_.empty() ? base_ + ".CUT" : dir_ + "/" + base_ + ".CUT";
    const std::string why = keep_piece(cut_path, piece);
    if (why.empty()) {
      uint8_t eof = kEndOfFile;
      dbf_->write(cut_at, &eof, 1);
      dbf_->truncate(cut_at + 1);
      said += ": the " + whole + " kept, the piece of record " + std::to_string(uint64_t(end.whole) + 1) +
              " is put aside in " + cut_path.substr(cut_path.rfind('/') == std::string::npos ? 0 : cut_path.rfind('/') + 1);
    } else {
      // The piece stays where it is: the next append writes over it.
      said += ": the " + whole + " kept; the piece stays in the file, for it cannot be put aside in " + cut_path +
              " (" + why + ")";
    }
  } else {
    said = dbf_->name() + ": the header counted " + plural(end.header_count, "record", "records") +
           ", the file holds " + std::to_string(end.whole) + ": the " + whole + " kept";
  }
  if (end.header_count != end.whole) {
    if (dbf_->size() == cut_at) {  // the end mark went with the records
      uint8_t eof = kEndOfFile;
      dbf_->write(cut_at, &eof, 1);
    }
    write_dbf_count(*dbf_, end.whole);
    said += ", the header counts " + std::string(end.whole == 1 ? "it" : "them");
  }
  mended_ = mended_.empty() ? said : mended_ + "; " + said;
  return true;
}

}  // namespace xtable
