// The shared tables of comm written by several programs at once: phone
// conversations stay whole, the board keeps its size, and the message
// table's memo file stays consistent when a writer is killed mid-write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/table/d4.h"
#include "platform/table/verify.h"
#include "tests/fixture/game_dir.h"

namespace {

using game_fixture::GameDir;

// Starts the probe in the game directory; returns its process id.
pid_t start_probe(const GameDir& dir, std::vector<std::string> args, int out_fd = -1) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(120);
    if (out_fd >= 0) dup2(out_fd, 1);
    std::vector<char*> argv;
    static std::string program = XYBOR_COMM_PROBE;
    argv.push_back(program.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

int wait_probe(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> problems(const GameDir& dir, const std::string& table) {
  xtable::CheckReport report;
  xtable::Status s = xtable::check_table(dir.file(table), false, &report);
  if (!s.ok()) return {s.message};
  return report.problems;
}

std::string node_name(int i) { return "Caller " + std::to_string(i); }

// Agents "Caller 0" ... with aliases "Agent0" ...
void add_callers(const GameDir& dir, int n) {
  for (int i = 0; i < n; ++i) game_fixture::add_agent(dir, node_name(i), "Agent" + std::to_string(i));
}

TEST(PhoneTable, EightNodesSendingAtOnceNeverInterleaveAConversation) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  const int nodes = 8, calls = 40;
  add_callers(dir, nodes + 1);
  std::vector<pid_t> writers;
  for (int i = 0; i < nodes; ++i)
    writers.push_back(start_probe(dir, {node_name(i), "phone", std::to_string(calls), "N" + std::to_string(i)}));
  // A reader on a ninth node counts while they write.
  int pipe_fd[2];
  ASSERT_EQ(pipe(pipe_fd), 0);
  pid_t reader = start_probe(dir, {node_name(nodes), "count", "2000"}, pipe_fd[1]);
  close(pipe_fd[1]);
  for (pid_t w : writers) EXPECT_EQ(wait_probe(w), 0);
  std::string said;
  char buf[64];
  for (ssize_t n; (n = read(pipe_fd[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
  close(pipe_fd[0]);
  EXPECT_EQ(wait_probe(reader), 0);
  EXPECT_EQ(said, "partial 0\n");

  auto records = game_fixture::read_records(dir, "phone");
  ASSERT_EQ(records.size(), size_t(nodes * calls * 3));
  std::map<std::string, int> next_call;
  for (size_t r = 0; r < records.size(); r += 3) {
    // Three consecutive records: lines 1, 2, 3 of one conversation of one node.
    std::string first = records[r].text("c_phone");
    std::string node = first.substr(0, first.find(' '));
    int call = next_call[node]++;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(records[r + size_t(k)].text("c_phone"), node + " " + std::to_string(call) + " " + std::to_string(k + 1))
          << "record " << r + size_t(k) + 1;
      EXPECT_EQ(records[r + size_t(k)].text("c_to"), "ALL");
      EXPECT_EQ(records[r + size_t(k)].num("c_numlines"), 3);
    }
  }
  EXPECT_EQ(next_call.size(), size_t(nodes));
}

TEST(BoardTable, KeepsItsSizeWhileNodesWriteAtOnce) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_callers(dir, 4);
  auto live = [&] {
    int n = 0;
    for (const auto& r : game_fixture::read_records(dir, "chat")) n += r.deleted ? 0 : 1;
    return n;
  };
  const int shipped = live();
  ASSERT_EQ(shipped, 10);
  std::vector<pid_t> writers;
  for (int i = 0; i < 4; ++i)
    writers.push_back(start_probe(dir, {node_name(i), "board", "25", "B" + std::to_string(i)}));
  for (pid_t w : writers) EXPECT_EQ(wait_probe(w), 0);
  EXPECT_EQ(live(), shipped);
  // The ten kept are the newest: the last lines of the writers.
  std::set<std::string> kept;
  for (const auto& r : game_fixture::read_records(dir, "chat"))
    if (!r.deleted) kept.insert(r.text("c_chat"));
  for (const std::string& line : kept) EXPECT_EQ(line[0], 'B') << line;
  EXPECT_TRUE(problems(dir, "chat").empty());
}

TEST(MessageTable, MemoFileStaysConsistentWhenAWriterIsKilledMidWrite) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  add_callers(dir, 1);
  std::mt19937 dice(17);
  for (int round = 0; round < 6; ++round) {
    pid_t writer = start_probe(dir, {node_name(0), "save-loop"});
    std::this_thread::sleep_for(std::chrono::milliseconds(40 + dice() % 120));
    kill(writer, SIGKILL);
    EXPECT_EQ(wait_probe(writer), 128 + SIGKILL);
    // The next node to open the table mends what the killed one left half
    // done in the index; the memo file needs no mending.
    CODE4 next;
    d4init(&next);
    EXPECT_NE(d4open(&next, dir.file("message").c_str()), nullptr) << e4text_last(&next);
    d4init_undo(&next);
    auto found = problems(dir, "message");
    EXPECT_TRUE(found.empty()) << "round " << round << ": " << found.front();
  }
  // Every message the table counts reads whole, as written.
  CODE4 code;
  d4init(&code);
  DATA4* data = d4open(&code, dir.file("message").c_str());
  ASSERT_NE(data, nullptr) << e4text_last(&code);
  FIELD4* text = d4field(data, "m_message");
  FIELD4* to = d4field(data, "m_to");
  d4tag_select(data, nullptr);
  long count = 0;
  for (d4top(data); !d4eof(data); d4skip(data, 1), ++count) {
    std::string memo = f4memo_str(text);
    ASSERT_EQ(memo.rfind("message ", 0), 0u) << "record " << d4recno(data) << ": " << memo;
    long i = std::stol(memo.substr(8));
    std::string head = "message " + std::to_string(i) + " ";
    EXPECT_EQ(memo, head + std::string(static_cast<size_t>(i * 37 % 220), 'x')) << "record " << d4recno(data);
    EXPECT_EQ(std::string(f4str(to)), "All         ");
  }
  EXPECT_GT(count, 0);
  EXPECT_EQ(code.error_code, 0) << e4text_last(&code);
  d4init_undo(&code);
}

}  // namespace
