/*
 * Reads PLAYERS.DBF through a read-only handle that is opened for each read and undone before
 * returning. find_agent() walks the records until a name matches exactly, while AgentNames keeps
 * the whole set in lower case and reads it again when the file's size or time has changed. Both
 * keep an unreadable table apart from one that merely lacks the name.
 */
#include "serve/players.h"

#include <sys/stat.h>

#include "platform/table/d4.h"
#include "serve/accounts.h"

namespace serve {

namespace {

std::string trimmed(const char* text) {
  std::string s = text ? text : "";
  // An all-blank field has no last character to find and gives an empty string.
  size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

}  // namespace

AgentFound find_agent(const std::string& name, std::string& alias, std::string& error) {
  CODE4 code;
  d4init(&code);
  code.read_only = 1;
  code.lock_attempts = 1;
  AgentFound result = AgentFound::none;
  DATA4* players = d4open(&code, "PLAYERS");
  FIELD4* p_name = players ? d4field(players, "p_name") : nullptr;
  FIELD4* p_alias = players ? d4field(players, "p_alias") : nullptr;
  if (!players || !p_name || !p_alias) {
    error = std::string("cannot read PLAYERS.DBF: ") + e4text_last(&code);
    d4init_undo(&code);
    return AgentFound::unreadable;
  }
  // Record order: the agents' records without the index, which a damaged
  // CDX cannot lead astray.
  d4tag_select(players, nullptr);
  for (int rc = d4top(players); rc == 0 && !d4eof(players); rc = d4skip(players, 1)) {
    if (d4deleted(players)) continue;
    if (trimmed(f4str(p_name)) == name) {
      alias = trimmed(f4str(p_alias));
      result = AgentFound::found;
      break;
    }
  }
  // The loop may also end because a read failed, and without this test that would pass for no such
  // agent.
  if (code.error_code < 0) {
    error = std::string("cannot read PLAYERS.DBF: ") + e4text_last(&code);
    result = AgentFound::unreadable;
  }
  d4init_undo(&code);
  return result;
}

bool AgentNames::taken(const std::string& name) {
  // Taken before the read, so a write during it leaves the older stamp here and the next call
  // reads again.
  struct stat st {};
  if (stat("PLAYERS.DBF", &st) != 0) return true;
  if (st.st_size != size_ || st.st_mtim.tv_sec != mtime_.tv_sec || st.st_mtim.tv_nsec != mtime_.tv_nsec) {
    lower_.clear();
    readable_ = false;
    CODE4 code;
    d4init(&code);
    code.read_only = 1;
    code.lock_attempts = 1;
    DATA4* players = d4open(&code, "PLAYERS");
    FIELD4* p_name = players ? d4field(players, "p_name") : nullptr;
    if (p_name) {
      d4tag_select(players, nullptr);
      for (int rc = d4top(players); rc == 0 && !d4eof(players); rc = d4skip(players, 1))
        if (!d4deleted(players)) lower_.insert(lower_name(trimmed(f4str(p_name))));
      readable_ = code.error_code >= 0;
    }
    d4init_undo(&code);
    // A table that could not be read is read again next time.
    if (readable_) {
      size_ = st.st_size;
      mtime_ = st.st_mtim;
    } else {
      // No file has this size, so the next call cannot match it.
      size_ = -1;
    }
  }
  return !readable_ || lower_.count(lower_name(name)) > 0;
}

}  // namespace serve
