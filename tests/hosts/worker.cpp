// The table programs the host tests run on each host of the bed, each a
// process of its own on that host's mount of the shared volume.
//
//   hosts_worker create TABLE            an agents table with its memo file
//   hosts_worker soak TABLE ID SECONDS   appends, key changes and memos
//   hosts_worker turns TABLE PARITY N [whole]
//                                        takes turns with another program
//   hosts_worker dump TABLE              every record: "name score memo-ok"
//   hosts_worker append TABLE NAME [GO]  appends one record: "A name recno";
//                                        with GO, opens the table, says "R"
//                                        and appends once the file GO is there
//
// soak appends records named P<ID>-<n> with a memo, and after each append
// changes the score (a key) of one of its earlier records; each finished
// step is one line on standard output, "A name" or "C name score", written
// only once the store has written it. turns waits for record 1's score to
// have its parity (0 or 1), adds one, and stops once the score reached 2N:
// a program that read an old score under the lock would add to it
// twice or never, so the end score tells whether every read saw the last
// write of the other host. With "whole" the record is read as the zone's
// walk reads others' records: read ahead and taken whole without its lock.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "platform/table/d4.h"
#include "tests/table/fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string trimmed(FIELD4* f) {
  std::string s = f4str(f);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

int fail(CODE4* code, const std::string& what) {
  say("E " + what + ": " + e4text_last(code));
  return 4;
}

int create(const std::string& path) {
  CODE4 code;
  d4init(&code);
  DATA4* d = tabletest::AgentTable::create(&code, path, true);
  if (!d) return fail(&code, "create");
  tabletest::AgentTable::append(d, "TURNS", 0, 0, "the turns record");
  d4close(d);
  d4init_undo(&code);
  return 0;
}

int soak(const std::string& path, int id, int seconds) {
  CODE4 code;
  d4init(&code);
  DATA4* d = d4open(&code, path.c_str());
  if (!d) return fail(&code, "open");
  FIELD4* name = d4field(d, "NAME");
  FIELD4* score = d4field(d, "SCORE");
  FIELD4* note = d4field(d, "NOTE");
  TAG4* by_name = d4tag(d, "NAME");
  std::mt19937 rng(unsigned(id) * 7919u + 17u);
  auto end = Clock::now() + std::chrono::seconds(seconds);
  for (int n = 0; Clock::now() < end; ++n) {
    std::string me = "P" + std::to_string(id) + "-" + std::to_string(n);
    d4append_start(d, 0);
    d4blank(d);
    f4assign(name, me.c_str());
    f4assign_long(score, 0);
    f4assign_long(d4field(d, "ZONE"), id);
    std::string text = "note of " + me + "|" + std::string(rng() % 300, '.');
    f4memo_assign(note, text.c_str());
    if (d4append(d) != 0) return fail(&code, "append " + me);
    if (d4flush(d) != 0) return fail(&code, "flush " + me);
    d4unlock(d);
    say("A " + me);
    std::string other = "P" + std::to_string(id) + "-" + std::to_string(rng() % unsigned(n + 1));
    d4tag_select(d, by_name);
    d4refresh(d);
    if (d4seek(d, other.c_str()) != 0 || trimmed(name) != other) return fail(&code, "seek " + other);
    long v = f4long(score) + 1;
    f4assign_long(score, v);
    if (d4flush(d) != 0) return fail(&code, "change " + other);
    d4unlock(d);
    say("C " + other + " " + std::to_string(v));
  }
  d4init_undo(&code);
  return 0;
}

int turns(const std::string& path, int parity, long rounds, bool whole) {
  CODE4 code;
  d4init(&code);
  DATA4* d = d4open(&code, path.c_str());
  if (!d) return fail(&code, "open");
  FIELD4* score = d4field(d, "SCORE");
  auto give_up = Clock::now() + std::chrono::seconds(120);
  for (;;) {
    if (Clock::now() > give_up) return fail(&code, "no turn for two minutes");
    // the append lock is the one lock both programs take around the turn
    if (d4lock_append(d) != 0) return fail(&code, "lock");
    if (whole) {
      // Read ahead and whole, without the record's lock.
      const long one = 1;
      if (d4read_ahead(d, &one, 1) != 0 || d4go_whole(d, 1) != 0) return fail(&code, "read whole");
    } else if (d4go(d, 1) != 0) {
      return fail(&code, "read");
    }
    long v = f4long(score);
    if (v >= 2 * rounds) break;
    if (v % 2 == parity) f4assign_long(score, v + 1);
    if (d4unlock(d) != 0) return fail(&code, "write");
  }
  d4unlock(d);
  say("T " + std::to_string(f4long(score)));
  d4init_undo(&code);
  return 0;
}

int append(const std::string& path, const std::string& who, const char* go) {
  CODE4 code;
  d4init(&code);
  DATA4* d = d4open(&code, path.c_str());
  if (!d) return fail(&code, "open");
  if (go) {
    say("R " + std::to_string(d4reccount(d)));
    auto give_up = Clock::now() + std::chrono::seconds(60);
    while (access(go, F_OK) != 0) {
      if (Clock::now() > give_up) return fail(&code, "no go for a minute");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  tabletest::AgentTable::append(d, who, 0, 0, ("note of " + who + "|").c_str());
  if (d4flush(d) != 0) return fail(&code, "append " + who);
  say("A " + who + " " + std::to_string(d4recno(d)));
  d4init_undo(&code);
  return 0;
}

int dump(const std::string& path) {
  CODE4 code;
  d4init(&code);
  code.read_only = 1;
  DATA4* d = d4open(&code, path.c_str());
  if (!d) return fail(&code, "open");
  FIELD4* name = d4field(d, "NAME");
  FIELD4* score = d4field(d, "SCORE");
  FIELD4* note = d4field(d, "NOTE");
  for (int rc = d4top(d); rc == 0 && !d4eof(d); rc = d4skip(d, 1)) {
    std::string n = trimmed(name);
    std::string memo = f4memo_str(note);
    bool ok = n == "TURNS" || memo.rfind("note of " + n + "|", 0) == 0;
    say(n + " " + std::to_string(f4long(score)) + (ok ? " memo-ok" : " memo-bad"));
  }
  d4init_undo(&code);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "create" && argc == 3) return create(argv[2]);
  if (verb == "soak" && argc == 5) return soak(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (verb == "dump" && argc == 3) return dump(argv[2]);
  if (verb == "append" && (argc == 4 || argc == 5)) return append(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  if (verb == "turns" && (argc == 5 || (argc == 6 && std::string(argv[5]) == "whole")))
    return turns(argv[2], std::atoi(argv[3]), std::atol(argv[4]), argc == 6);
  std::fprintf(stderr,
               "usage: hosts_worker create TABLE | soak TABLE ID SECONDS | turns TABLE PARITY N [whole] | dump TABLE | "
               "append TABLE NAME [GO]\n");
  return 2;
}
