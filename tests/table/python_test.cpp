// The tables are FoxPro files other programs read: python3-dbf (Debian's,
// in /usr/bin/python3) reads what the engine writes, and the engine reads
// what python3-dbf writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/table/d4.h"
#include "tests/table/fixture.h"

using tabletest::AgentTable;
using fixture::TempDir;

namespace {

// Asks the same interpreter the scripts run under; the status is 0 only when the import works.
bool have_python_dbf() { return std::system("/usr/bin/python3 -c 'import dbf' >/dev/null 2>&1") == 0; }

std::string run_python(const TempDir& dir, const std::string& script) {
  std::string path = dir.file("script.py");
  // The unnamed stream is destroyed at the end of this statement, so the script is written out and
  // closed before python starts.
  std::ofstream(path) << script;
  // Error output joins the rest, so a python traceback shows up in the failed comparison.
  std::string cmd = "cd '" + dir.path().string() + "' && /usr/bin/python3 script.py 2>&1";
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

TEST(Python, ReadsWhatTheEngineWrites) {
  if (!have_python_dbf()) GTEST_SKIP() << "python3-dbf is not installed";
  TempDir dir;
  CODE4 code;
  d4init(&code);
  DATA4* d = AgentTable::create(&code, dir.file("agents"), true);
  ASSERT_NE(d, nullptr) << e4text_last(&code);
  AgentTable::append(d, "ANN", 12, 3, "line one\r\nline two");
  AgentTable::append(d, "BEN", -40, 7);
  AgentTable::append(d, "CY", 999, 100 - 1, std::string(700, 'm').c_str());
  d4go(d, 2);
  d4delete(d);
  d4close_all(&code);
  d4init_undo(&code);
  // A record prints as name, score, zone, deleted, memo length and the memo's first 8 characters.
  // For ANN the length is 8 + 2 + 8 = 18 with the CR LF counted, and the cut at 8 ends just before
  // it.
  std::string out = run_python(dir, R"(
import dbf
t = dbf.Table('AGENTS.DBF')
t.open()
for r in t:
    note = r.note if r.note else ''
    print('%s|%d|%d|%s|%d|%s' % (r.name.strip(), r.score, r.zone, dbf.is_deleted(r), len(note), note[:8].replace('\r\n', '/')))
)");
  EXPECT_EQ(out,
            "ANN|12|3|False|18|line one\n"
            "BEN|-40|7|True|0|\n"
            "CY|999|99|False|700|mmmmmmmm\n");
}

TEST(Python, EngineReadsWhatPythonWrites) {
  if (!have_python_dbf()) GTEST_SKIP() << "python3-dbf is not installed";
  TempDir dir;
  std::string out = run_python(dir, R"(
import dbf
t = dbf.Table('TALK.DBF', 'T_NUM N(5,0); T_TEXT C(20); T_MEMO M', dbf_type='fp')
t.open(dbf.READ_WRITE)
t.append((1, 'first', 'a memo text'))
t.append((-22, 'second', ''))
t.append((333, 'third', 'x' * 300))
dbf.delete(t[1])
t.close()
print('ok')
)");
  ASSERT_EQ(out, "ok\n");
  CODE4 code;
  d4init(&code);
  // The script made no index for this table, so the engine is told not to open one along with it.
  code.auto_open = 0;
  DATA4* d = d4open(&code, dir.file("talk").c_str());
  ASSERT_NE(d, nullptr) << e4text_last(&code);
  FIELD4* num = d4field(d, "T_NUM");
  FIELD4* text = d4field(d, "T_TEXT");
  FIELD4* memo = d4field(d, "T_MEMO");
  ASSERT_EQ(d4reccount(d), 3);
  struct Want {
    long num;
    std::string text;
    bool deleted;
    std::string memo;
  } want[] = {{1, "first", false, "a memo text"}, {-22, "second", true, ""}, {333, "third", false, std::string(300, 'x')}};
  // The record count was asserted to be 3 above, which keeps i within want.
  int i = 0;
  for (d4top(d); !d4eof(d); d4skip(d, 1), ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(f4long(num), want[i].num);
    std::string t = f4str(text);
    EXPECT_EQ(t.substr(0, t.find_last_not_of(' ') + 1), want[i].text);
    EXPECT_EQ(d4deleted(d) != 0, want[i].deleted);
    EXPECT_EQ(std::string(f4memo_str(memo)), want[i].memo);
  }
  // And the engine can go on writing it.
  d4go(d, 1);
  // The new text has 21 characters where python wrote 11, so the memo grows as well as changes.
  f4memo_assign(memo, "changed by the engine");
  EXPECT_EQ(d4flush(d), 0);
  d4init_undo(&code);
  // Python counts records from 0, so t[0] is the engine's record 1.
  out = run_python(dir, R"(
import dbf
t = dbf.Table('TALK.DBF')
t.open()
print(t[0].t_memo)
)");
  EXPECT_EQ(out, "changed by the engine\n");
}

}  // namespace
