// Eight game nodes and three Harbour programs on one PLAYERS table whose
// names continue one another past a blank, all at once: appends, changes
// of indexed fields, deletions and recalls, seeks. Afterwards no record is
// lost or doubled, every record has exactly its keys (all three checkers),
// no tag header moved, and Harbour never failed.
//
// It runs XYBOR_SOAK_SECONDS (default 20); the soak_table target runs it
// for five minutes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/table/d4.h"
#include "platform/table/verify.h"
#include "tests/fixture/temp_dir.h"
#include "tests/table/peer.h"

using fixture::TempDir;
using tabletest::run_peer;

namespace {

// Forked child processes run node() on the table while three threads of the parent start the peer
// program again and again, all until one shared deadline. Each side counts its own appends: a
// child leaves its count, or the text of its failure, in a file, and the threads add to atomics.
// Once all have ended, the parent compares the record count with the prefill plus both sums, then
// runs the checkers. The sum holds because nothing here packs the table, so a deleted record still
// counts.
constexpr int kPrefill = 1500;  // pairs: "Caller 000010" and "Caller 000010 Jr"
constexpr int kNodes = 8;

// Six digits with leading zeros, so caller(10, " Jr") gives "Caller 000010 Jr", the form of the
// prefilled names.
std::string caller(long i, const char* suffix) {
  char b[48];
  std::snprintf(b, sizeof b, "Caller %06ld%s", i, suffix);
  return b;
}

// " J" begins " Jr", which begins " Jr Jr", so neighbouring keys differ only after a blank or by
// their last letters.
const char* const kSuffixes[] = {"", " Jr", " Jr Jr", " Sr", " J"};

// Unset, non-numeric, zero and negative values all give 20.
int soak_seconds() {
  const char* s = std::getenv("XYBOR_SOAK_SECONDS");
  int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 20;
}

// One game node: changes the table until the deadline; writes how many
// records it appended to `count_file`, or what failed. Exit 0 when all went
// well.
int node(const std::string& path, int id, std::chrono::steady_clock::time_point deadline,
         const std::string& count_file) {
  CODE4 code;
  d4init(&code);
  // A lock held by another process is waited for, so contention doesn't show up as a failed call.
  code.lock_attempts = WAIT4EVER;
  std::ofstream out(count_file);
  DATA4* d = d4open(&code, path.c_str());
  if (!d) {
    out << "open: " << e4text_last(&code) << "\n";
    return 2;
  }
  FIELD4* name = d4field(d, "P_NAME");
  FIELD4* alias = d4field(d, "P_ALIAS");
  FIELD4* exper = d4field(d, "P_EXPER");
  TAG4* by_name = d4tag(d, "P_NAME");
  TAG4* by_alias = d4tag(d, "P_ALIAS");
  // Each id gives its own repeatable sequence: node 0 is seeded with 1, node 1 with 7920. Only the
  // interleaving differs between runs.
  std::mt19937 rng(unsigned(id) * 7919u + 1u);
  long appended = 0;
  // The error text is written before d4init_undo, since it is read from `code`.
  auto failed = [&](const char* what) {
    out << what << ": " << e4text_last(&code) << "\n";
    d4init_undo(&code);
    return 3;
  };
  while (std::chrono::steady_clock::now() < deadline) {
    // Of 20 values, 0 appends, 1 to 11 change fields, 12 deletes, 13 recalls and 14 to 19 seek.
    const unsigned op = rng() % 20;
    // Read anew on each turn because the other programs append too. It must not be 0, as the next
    // line divides by it; the prefill ensures that.
    const long count = d4reccount(d);
    const long r = 1 + long(rng() % unsigned(count));
    // Numbers run from 1 to 2000 but the prefill makes only 1500 per suffix, so some seeks look
    // for names past its end.
    const std::string n = caller(1 + long(rng() % unsigned(kPrefill + 500)), kSuffixes[rng() % 5]);
    if (op < 1) {
      d4append_start(d, 0);
      d4blank(d);
      f4assign(name, n.c_str());
      // Node 3's first alias is "G3-0". The counter moves only after a successful append, so every
      // number below it belongs to a stored record.
      f4assign(alias, ("G" + std::to_string(id) + "-" + std::to_string(appended)).c_str());
      f4assign_long(exper, long(rng() % 100000));
      if (d4append(d) != 0) return failed("append");
      ++appended;
    } else if (op < 12) {
      if (d4go(d, r) != 0) return failed("go");
      // Values 10 and 11 leave the name alone, so only P_EXPER gets a new key.
      if (op < 10) f4assign(name, n.c_str());
      f4assign_long(exper, long(rng() % 100000));
      if (d4flush(d) != 0) return failed("change");
    } else if (op == 12 || op == 13) {
      if (d4go(d, r) != 0) return failed("go");
      if (op == 12) d4delete(d);
      else d4recall(d);
      if (d4flush(d) != 0) return failed(op == 12 ? "delete" : "recall");
    } else {
      d4tag_select(d, by_name);
      // Only a negative result is an error. A name may be absent, or changed by another program at
      // any moment.
      if (d4seek(d, n.c_str()) < 0) return failed("seek");
      // Without this guard the modulo below would divide by zero before the first append.
      if (appended > 0) {
        // A record this node appended keeps its alias, which no one changes.
        const std::string mine = "G" + std::to_string(id) + "-" + std::to_string(long(rng() % unsigned(appended)));
        d4tag_select(d, by_alias);
        int rc = d4seek(d, mine.c_str());
        if (rc != 0 || std::string(f4str(alias)).rfind(mine, 0) != 0) {
          out << "seek of alias " << mine << " gave " << rc << "\n";
          d4init_undo(&code);
          return 4;
        }
      }
      d4tag_select(d, nullptr);
    }
    // Catches errors of calls whose results aren't tested above, such as d4append_start and
    // d4delete.
    if (code.error_code < 0) return failed("table");
  }
  d4init_undo(&code);
  out << appended << "\n";
  return 0;
}

// The order matters: prefill and reindex, note the tag headers, fork, start threads, join, wait
// for the children, and only then count and check.
TEST(PeerSoak, EightNodesAndThreeHarbourProgramsLoseAndDoubleNoKey) {
  if (tabletest::peer_program().empty()) GTEST_SKIP() << tabletest::peer_missing();
  TempDir dir;
  auto made = run_peer(dir.path(), {"create", "PLAYERS", "P_NAME:C:36", "P_ALIAS:C:12", "P_EXPER:N:10", "P_ZONE:N:4",
                                    "--tag", "P_NAME:P_NAME", "--tag", "P_ALIAS:P_ALIAS", "--tag", "P_EXPER:P_EXPER:desc"});
  ASSERT_EQ(made.status, 0) << made.out;
  const std::string n = std::to_string(kPrefill);
  // The A aliases are the targets of the "set" thread and the B aliases of the "delete" thread, so
  // the two don't aim at the same records.
  ASSERT_EQ(run_peer(dir.path(), {"append", "PLAYERS", n, "P_NAME=Caller {i}", "P_ALIAS=A{i}", "P_EXPER={i}"}).status, 0);
  ASSERT_EQ(run_peer(dir.path(), {"append", "PLAYERS", n, "P_NAME=Caller {i} Jr", "P_ALIAS=B{i}", "P_EXPER={i}"}).status,
            0);
  ASSERT_EQ(run_peer(dir.path(), {"reindex", "PLAYERS"}).status, 0);
  const std::string cdx = dir.file("PLAYERS.CDX");
  // Taken after the reindex and before any concurrent work, as the state to compare with at the
  // end.
  const auto headers = tabletest::tag_header_offsets(cdx);
  ASSERT_EQ(headers.size(), 3u);

  const int seconds = soak_seconds();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The nodes are forked before any thread starts.
  std::vector<pid_t> nodes;
  for (int i = 0; i < kNodes; ++i) {
    pid_t pid = ::fork();
    // _exit keeps the child from running the rest of the test or destroying its copies of the
    // parent's objects. The count file is still complete, because node()'s stream closes when
    // node() returns.
    if (pid == 0) ::_exit(node(dir.file("players"), i, deadline, dir.file("node" + std::to_string(i) + ".out")));
    ASSERT_GT(pid, 0);
    nodes.push_back(pid);
  }

  std::mutex mu;
  std::vector<std::string> harbour_errors;
  std::atomic<long> harbour_appended{0}, harbour_runs{0}, harbour_busy{0};
  // Harbour's exit 1 is its "no" (not found, or busy); exit 2 and any other
  // answer are errors.
  auto harbour = [&](const std::vector<std::string>& args) {
    // Runs on three threads at once, so the counters are atomic and the error list is guarded by
    // the mutex.
    auto r = run_peer(dir.path(), args);
    ++harbour_runs;
    long k = 0, rec = 0;
    bool ok = r.status == 0 || (r.status == 1 && (r.out.find("not found") != std::string::npos ||
                                                  r.out.find("busy") != std::string::npos));
    // Matches "Error" and "error" alike, and overrules a good exit status.
    if (r.out.find("rror") != std::string::npos) ok = false;
    if (r.out.find("busy") != std::string::npos) ++harbour_busy;
    // "appended record 3001" names one record and adds 1; "appended 5" is a count and adds 5.
    if (std::sscanf(r.out.c_str(), "appended record %ld", &rec) == 1) ++harbour_appended;
    else if (std::sscanf(r.out.c_str(), "appended %ld", &k) == 1) harbour_appended += k;
    if (!ok) {
      std::lock_guard<std::mutex> g(mu);
      std::string cmd;
      for (auto& a : args) cmd += " " + a;
      harbour_errors.push_back("xbase-peer" + cmd + " exit " + std::to_string(r.status) + ": " + r.out);
    }
  };
  auto pick = [](std::mt19937& rng) {
    char b[16];
    std::snprintf(b, sizeof b, "%06d", 1 + int(rng() % unsigned(kPrefill)));
    return std::string(b);
  };
  std::vector<std::thread> programs;
  programs.emplace_back([&] {  // appends
    // The batch number keeps aliases distinct between runs: H0-, H1- and so on.
    for (int batch = 0; std::chrono::steady_clock::now() < deadline; ++batch)
      harbour({"append", "PLAYERS", "5", "P_NAME=Caller {i} Jr", "P_ALIAS=H" + std::to_string(batch) + "-{i}",
               "P_EXPER={i}", "--wait=30"});
  });
  programs.emplace_back([&] {  // changes of indexed fields (a key not found is appended)
    std::mt19937 rng(11);
    while (std::chrono::steady_clock::now() < deadline) {
      std::string i = pick(rng);
      harbour({"set", "PLAYERS", "P_ALIAS", "A" + i, "P_NAME=Caller " + i + (rng() % 2 ? " Sr" : " Jr Jr"),
               "P_EXPER=" + std::to_string(rng() % 100000), "--wait=30"});
    }
  });
  programs.emplace_back([&] {  // deletions and seeks
    std::mt19937 rng(13);
    while (std::chrono::steady_clock::now() < deadline) {
      harbour({"delete", "PLAYERS", "P_ALIAS", "B" + pick(rng), "--wait=30"});
      harbour({"get", "PLAYERS", "P_NAME", "Caller " + pick(rng), "P_ALIAS"});
      harbour({"get", "PLAYERS", "P_ALIAS", "A" + pick(rng), "P_NAME"});
    }
  });
  // After the joins the counters and the error list are final and can be read without the mutex.
  for (auto& t : programs) t.join();
  long node_appended = 0;
  for (int i = 0; i < kNodes; ++i) {
    int st = 0;
    ::waitpid(nodes[size_t(i)], &st, 0);
    std::ifstream in(dir.file("node" + std::to_string(i) + ".out"));
    std::string said((std::istreambuf_iterator<char>(in)), {});
    // WEXITSTATUS means something only after a normal exit, so a child killed by a signal fails
    // here too.
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "node " << i << ": " << said;
    node_appended += std::atol(said.c_str());
  }
  for (auto& e : harbour_errors) ADD_FAILURE() << e;
  RecordProperty("harbour_runs", std::to_string(harbour_runs.load()));
  std::printf("soak of %d s: %ld Harbour runs (%ld busy), %ld records appended by the nodes, %ld by Harbour\n",
              seconds, harbour_runs.load(), harbour_busy.load(), node_appended, harbour_appended.load());

  EXPECT_EQ(tabletest::tag_header_offsets(cdx), headers) << "a tag header moved";
  {
    CODE4 code;
    d4init(&code);
    DATA4* d = d4open(&code, dir.file("players").c_str());
    ASSERT_NE(d, nullptr) << e4text_last(&code);
    // With 400 records from the nodes and 250 from Harbour, 3000 + 400 + 250 = 3650 are expected.
    EXPECT_EQ(d4reccount(d), 2 * kPrefill + node_appended + harbour_appended.load()) << "a record lost or doubled";
    d4init_undo(&code);
  }
  auto v = run_peer(dir.path(), {"verify", "PLAYERS"});
  EXPECT_EQ(v.status, 0) << v.out;
  std::string out;
  int st = tabletest::run_xbase_check(dir.file("players"), &out);
  // A status of -1 leaves this checker out of the verdict.
  if (st != -1) {
    EXPECT_EQ(st, 0) << out;
  }
  xtable::CheckReport report;
  ASSERT_TRUE(xtable::check_table(dir.file("players"), false, &report).ok());
  for (auto& p : report.problems) ADD_FAILURE() << p;
}

}  // namespace
