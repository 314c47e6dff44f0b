// Accounts, the throttle, the login dialogue, the settings and the node's
// files, each on its own.
#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "serve/accounts.h"
#include "serve/game.h"
#include "serve/lines.h"
#include "serve/login.h"
#include "serve/settings.h"
#include "serve/throttle.h"
#include "tests/fixture/temp_dir.h"

namespace {

using fixture::TempDir;
using serve::Accounts;
using serve::Login;
using serve::Throttle;

// A name runs from 2 to 12 characters: "x" is refused, "Twelve chars" with exactly 12 passes and
// "Thirteen char" with 13 does not. Blanks are allowed inside but not at either end, and # is
// refused only as the first character, so "Bo#b" passes.
TEST(AccountName, FollowsTheGamesAliasRules) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"Anna", true},       {"Bo Lind", true},     {"x", false},
      {"", false},          {"Twelve chars", true}, {"Thirteen char", false},
      {"a`b", false},       {"a@b", false},        {"{brace}", false},
      {"Zed_99!", true},    {"tab\there", false},  {"caf\xc3\xa9", false},
      // What the accounts file would read otherwise: a comment, blanks
      // the line's reader keeps, a second field.
      {"#Bob", false},      {" Bob", false},       {"Bob ", false},
      {"Bob\t", false},     {"Bo#b", true},        {"Bob\r", false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(serve::valid_name(c.name, why), c.valid) << c.name;
    // The reason must be filled exactly when the name is refused. Each case starts with a fresh
    // string, so text left by an earlier refusal cannot pass for this one's.
    EXPECT_EQ(why.empty(), c.valid) << c.name;
  }
  // A NUL inside would cut the name short of what the file holds.
  std::string why;
  // The length is given because a plain literal would stop at the NUL and test "Bo", which is a
  // valid name.
  EXPECT_FALSE(serve::valid_name(std::string("Bo\0b", 4), why));
  EXPECT_EQ(why, "A name has letters, digits, blanks and signs, but no ` or @.");
  // Blanks typed around a name are removed by trim_name; valid_name itself refuses them, so the
  // trimming has to come first.
  EXPECT_EQ(serve::trim_name("  Anna  "), "Anna");
}

TEST(Accounts, HashesOnlyAndNamesAreOneWithoutRegardToCase) {
  TempDir dir("serve");
  Accounts accounts(dir.file("ACCOUNTS.TXT"));
  std::string error;
  ASSERT_TRUE(accounts.create("Anna", "secret99", error)) << error;
  // The second create differs in case alone. It must fail and leave the first account in place,
  // which the checks of "anna" below rely on.
  EXPECT_FALSE(accounts.create("ANNA", "other123", error));
  EXPECT_EQ(error, "That name is taken.");
  ASSERT_TRUE(accounts.create("Bo", "secret98", error)) << error;

  // verify takes the name by reference and rewrites it to the stored spelling, so the name is set
  // anew before each call below.
  std::string name = "anna";
  EXPECT_EQ(accounts.verify(name, "secret99"), Accounts::Check::ok);
  EXPECT_EQ(name, "Anna");  // the account's own spelling
  name = "Anna";
  // Names ignore case but passwords do not: a capital S is enough to make this one wrong.
  EXPECT_EQ(accounts.verify(name, "Secret99"), Accounts::Check::wrong);
  name = "Nobody";
  EXPECT_EQ(accounts.verify(name, "secret99"), Accounts::Check::unknown);
  // Numbers follow the order of creation, starting at 1. The refused "ANNA" between the two used
  // none up, so Bo gets 2.
  EXPECT_EQ(accounts.number("Anna"), 1);
  EXPECT_EQ(accounts.number("Bo"), 2);

  std::string text = dir.read("ACCOUNTS.TXT");
  EXPECT_EQ(text.find("secret"), std::string::npos);
  // The newline in front shows that Anna's record starts a line of its own and is not the first in
  // the file. The tab ends the name field, and the hash names its algorithm.
  EXPECT_NE(text.find("\nAnna\t$argon2id$"), std::string::npos) << text;
  struct stat st {};
  ASSERT_EQ(stat(dir.file("ACCOUNTS.TXT").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries and leaves the permissions: read
  // and write for the owner, nothing for group and others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Accounts, TheSysopsEditsAreSeenAndDamagedLinesNamed) {
  TempDir dir("serve");
  Accounts accounts(dir.file("ACCOUNTS.TXT"));
  std::string error;
  ASSERT_TRUE(accounts.create("Anna", "secret99", error)) << error;
  ASSERT_TRUE(accounts.create("Bo", "secret98", error)) << error;
  // The sysop removes Anna and leaves a broken line.
  std::string text = dir.read("ACCOUNTS.TXT");
  size_t anna = text.find("Anna\t");
  // The count runs from the name through the newline, hence the + 1; without it an empty line
  // would remain and the line numbers checked below would shift.
  text.erase(anna, text.find('\n', anna) + 1 - anna);
  text += "Cleo without a hash\n";
  dir.write("ACCOUNTS.TXT", text);
  // The same Accounts object answers after the file was changed behind it, so it has to notice the
  // new contents and not go by what it held from the two creates.
  EXPECT_FALSE(accounts.exists("Anna"));
  EXPECT_TRUE(accounts.exists("bo"));
  std::string problems = accounts.take_problems();
  EXPECT_NE(problems.find("ACCOUNTS.TXT line 3: not an account"), std::string::npos) << problems;
  // A new account keeps the others.
  ASSERT_TRUE(accounts.create("Anna", "again123", error)) << error;
  EXPECT_TRUE(accounts.exists("Bo"));
  // Anna came before Bo at first. Created again, she must rank after him and not get her old place
  // back.
  EXPECT_GT(accounts.number("Anna"), accounts.number("Bo"));
}

// Lines of the file that are no account: each is named and skipped, none
// is read as another account, and each stays in the file as it stood when
// an account is added.
TEST(Accounts, LinesThatAreNoAccountAreNamedSkippedAndKept) {
  TempDir dir("serve");
  // One hash serves all the lines, so what is wrong with a line can lie only in its name, its
  // tabs, its alias or its being a duplicate. An empty result means that hashing failed, and the
  // cases would then test something else.
  std::string hash = serve::hash_password("secret99");
  ASSERT_FALSE(hash.empty());
  struct Case {
    // Each line is a string and not a literal because the hash is made at run time. The cases
    // cover a name starting with #, a blank before or after the name, an empty second field, a bad
    // alias in the third, and a name that repeats Anna in another case.
    std::string line;
    const char* named;  // what the problem says
  } cases[] = {
      {"#Bob\t" + hash, "\"#Bob\" is no account name"},
      {" Bob\t" + hash, "\" Bob\" is no account name"},
      {"Bob \t" + hash, "\"Bob \" is no account name"},
      {"Bob\t\t" + hash, "not an account"},
      {"Bob\t" + hash + "\t@", "is no alias"},
      {"anna\t" + hash, "a second account \"anna\""},
  };
  std::string text = "# the sysop's note\nAnna\t" + hash + "\n";
  for (const Case& c : cases) text += c.line + "\n";
  // The file is written before the Accounts object exists, so this covers the first reading of a
  // file and not the noticing of a later change.
  dir.write("ACCOUNTS.TXT", text);
  Accounts accounts(dir.file("ACCOUNTS.TXT"));
  EXPECT_TRUE(accounts.exists("Anna"));
  for (const char* name : {"Bob", "#Bob", " Bob", "Bob "}) EXPECT_FALSE(accounts.exists(name)) << name;
  std::string problems = accounts.take_problems();
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string expected = "ACCOUNTS.TXT line " + std::to_string(i + 3) + ": ";
    size_t at = problems.find(expected);
    ASSERT_NE(at, std::string::npos) << expected << "\n" << problems;
    // The search is cut to the one message that starts at this line number; otherwise the text of
    // a neighbouring message could satisfy the check.
    EXPECT_NE(problems.substr(at, problems.find('\n', at) - at).find(cases[i].named), std::string::npos)
        << cases[i].named << "\n" << problems;
  }
  EXPECT_EQ(problems.find("line 1:"), std::string::npos) << problems;  // the comment
  EXPECT_EQ(problems.find("line 2:"), std::string::npos) << problems;

  std::string error;
  // create refuses the names that the reader would skip. If it wrote them, the account would be
  // lost at the next reading.
  for (const char* name : {"#Bob", " Bob", "Bob\t", "Bob "}) {
    EXPECT_FALSE(accounts.create(name, "secret98", error)) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
  // "Bob" is still free although four damaged lines resemble it, since a skipped line claims no
  // name.
  ASSERT_TRUE(accounts.create("Bob", "secret98", error)) << error;
  std::string after = dir.read("ACCOUNTS.TXT");
  // The old text must be an exact prefix of the new file: the note and the damaged lines keep
  // their bytes and order, and the new record follows directly after them.
  EXPECT_EQ(after.substr(0, text.size()), text);
  EXPECT_EQ(after.substr(text.size(), 4), "Bob\t");
}

TEST(Accounts, TheAgentIsRecordedWithTheAccount) {
  TempDir dir("serve");
  std::string hash = serve::hash_password("secret99");
  // A line of an older server has no agent field; an agent made before
  // the alias had its form keeps its alias with its account.
  dir.write("ACCOUNTS.TXT", "Old\t" + hash + "\n" + "Older\t" + hash + "\tZ`ap@1\n");
  using Kind = Accounts::Agent::Kind;
  {
    // This object lives in a block of its own so that the one after it has to take its answers
    // from the file and nothing from memory.
    Accounts accounts(dir.file("ACCOUNTS.TXT"));
    EXPECT_EQ(accounts.agent("Old").kind, Kind::unrecorded);
    std::string error;
    ASSERT_TRUE(accounts.create("Anna", "secret98", error)) << error;
    EXPECT_EQ(accounts.agent("anna").kind, Kind::none);
    // The leading blank belongs to the alias and must come back after the reading, though an
    // account name may not start with one.
    ASSERT_TRUE(accounts.bind("Anna", " Zap Zap", error)) << error;
    // Binding an empty alias is how "no agent" is recorded: it moves Old from unrecorded to none,
    // two states that a caller must keep apart.
    ASSERT_TRUE(accounts.bind("Old", "", error)) << error;
    EXPECT_FALSE(accounts.bind("Nobody", "Zed", error));
  }
  Accounts again(dir.file("ACCOUNTS.TXT"));
  EXPECT_EQ(again.agent("Anna").kind, Kind::alias);
  EXPECT_EQ(again.agent("Anna").alias, " Zap Zap");
  EXPECT_EQ(again.agent("Old").kind, Kind::none);
  EXPECT_EQ(again.agent("Older").alias, "Z`ap@1");
  // The alias with ` and @ was accepted above and must not be reported either, nor may the records
  // that bind has rewritten.
  EXPECT_EQ(again.take_problems(), "");
  std::string name = "Anna";
  // The third field must not become part of the hash, or the password would no longer match once
  // an agent is bound.
  EXPECT_EQ(again.verify(name, "secret98"), Accounts::Check::ok);
  EXPECT_NE(dir.read("ACCOUNTS.TXT").find("\nAnna\t$argon2id$"), std::string::npos);
  EXPECT_NE(dir.read("ACCOUNTS.TXT").find("\t Zap Zap\n"), std::string::npos);
}

TEST(Throttle, AnAddressWithFiveFailuresWaitsTwiceAsLongEachTime) {
  Throttle t;
  long now = 1000000;
  // Four failures cost nothing. The fifth brings a wait of 1000 ms and the sixth doubles it to
  // 2000.
  for (int i = 0; i < 4; ++i) t.failed("10.0.0.1", now);
  EXPECT_EQ(t.delay_ms("10.0.0.1", now), 0);
  t.failed("10.0.0.1", now);
  EXPECT_EQ(t.delay_ms("10.0.0.1", now), 1000);
  EXPECT_EQ(t.delay_ms("10.0.0.1", now + 400), 600);  // counted from the last failure
  EXPECT_EQ(t.delay_ms("10.0.0.2", now), 0);          // other addresses are not slowed
  t.failed("10.0.0.1", now);
  EXPECT_EQ(t.delay_ms("10.0.0.1", now), 2000);
  // That makes 26 failures. Doubling without a limit would give 1000 * 2^21, about two thousand
  // million ms, so the wait has to stop at kMaxDelayMs.
  for (int i = 0; i < 20; ++i) t.failed("10.0.0.1", now);
  EXPECT_EQ(t.delay_ms("10.0.0.1", now), Throttle::kMaxDelayMs);
  // One millisecond past kForgetMs after the last failure the count is back to 0, and the wait
  // with it.
  EXPECT_EQ(t.failures("10.0.0.1", now + Throttle::kForgetMs + 1), 0);
  EXPECT_EQ(t.delay_ms("10.0.0.1", now + Throttle::kForgetMs + 1), 0);
}

// Many lines of one address: past its failures, one check at a time, each
// after its wait counted from the end of the one before.
TEST(Throttle, ParallelChecksOfAnAddressGoOneAtATime) {
  Throttle t;
  long now = 1000000, wait = 0;
  std::vector<Throttle::Turn> turns(6);
  // Checks under way count as failures: five at once, not a sixth.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(t.begin("10.0.0.1", now, turns[i], wait)) << i;
  // Nobody has failed yet, but five checks are open and count as failures, so the sixth has to
  // wait. Otherwise a caller with many lines could try many passwords before the first answer.
  EXPECT_FALSE(t.begin("10.0.0.1", now, turns[5], wait));
  EXPECT_GT(wait, 0);
  Throttle::Turn other;
  EXPECT_TRUE(t.begin("10.0.0.2", now, other, wait));  // other addresses are not held
  // All five end as failures at now + 100. The wait of 1000 ms runs from there, which is why base
  // below is set to that time.
  for (int i = 0; i < 5; ++i) turns[i].finish(false, now + 100);
  EXPECT_EQ(t.failures("10.0.0.1", now + 100), 5);

  struct Step {
    long at;         // ms after the fifth failure
    bool begins;     // a line's check begins
  } steps[] = {
      {0, false}, {999, false}, {1000, true}, {1000, false} /* one at a time */,
  };
  long base = now + 100;
  std::vector<Throttle::Turn> held;
  for (const Step& step : steps) {
    Throttle::Turn turn;
    EXPECT_EQ(t.begin("10.0.0.1", base + step.at, turn, wait), step.begins) << step.at;
    // A turn that began is moved out of the loop so that it stays open for the next step. The
    // second step at 1000 is refused for that reason, as the wait itself is over.
    if (turn.held()) held.push_back(std::move(turn));
  }
  ASSERT_EQ(held.size(), 1u);
  // The end counts, not the start: begun at base + 1000 and finished at base + 1300, the check
  // makes the next one wait until base + 3300. At 3299 the wait left is therefore 1.
  held[0].finish(false, base + 1300);  // the sixth failure: 2 s from its end
  Throttle::Turn turn;
  EXPECT_FALSE(t.begin("10.0.0.1", base + 3299, turn, wait));
  EXPECT_EQ(wait, 1);
  ASSERT_TRUE(t.begin("10.0.0.1", base + 3300, turn, wait));
  turn.finish(true, base + 3400);  // a right password: the next still waits
  // Success does not clear the count of 6, so the wait of 2000 ms runs again from base + 3400,
  // until base + 5400.
  EXPECT_FALSE(t.begin("10.0.0.1", base + 3500, turn, wait));
  // A line that went before its answer: no failure, and its turn is free.
  ASSERT_TRUE(t.begin("10.0.0.1", base + 7400, turn, wait));
  // Assigning an empty turn drops the open one without finish. The count stays at 6 and a new
  // check may begin in the same millisecond, so no new wait was started either.
  turn = Throttle::Turn();
  EXPECT_EQ(t.failures("10.0.0.1", base + 7400), 6);
  EXPECT_TRUE(t.begin("10.0.0.1", base + 7400, turn, wait));
}

TEST(LineLimit, AnAddressHoldsItsShareAndTheSysopsAreExempt) {
  serve::LineLimit lines(8, 2, {"10.0.0.9"});
  using Answer = serve::LineLimit::Answer;
  struct Case {
    const char* address;
    Answer answer;
  } cases[] = {
      {"10.0.0.1", Answer::admitted}, {"10.0.0.1", Answer::admitted}, {"10.0.0.1", Answer::address},
      {"10.0.0.2", Answer::admitted}, {"10.0.0.9", Answer::admitted}, {"10.0.0.9", Answer::admitted},
      {"10.0.0.9", Answer::admitted}, {"10.0.0.3", Answer::admitted}, {"10.0.0.4", Answer::admitted},
      {"10.0.0.9", Answer::full},
  };
  std::vector<serve::LineLimit::Slot> slots;
  for (const Case& c : cases) {
    serve::LineLimit::Slot slot;
    EXPECT_EQ(lines.admit(c.address, slot), c.answer) << c.address << " after " << slots.size();
    EXPECT_EQ(slot.held(), c.answer == Answer::admitted);
    // The slot is moved into the vector to keep its line occupied. Left in the loop variable, it
    // would be given back at the end of the pass and no limit would be reached.
    if (slot.held()) slots.push_back(std::move(slot));
    // Of the 8 lines, 5 in use do not yet count as nearly full and 6 do. The size is tested after
    // the slot is stored, so both checks see the new line counted.
    if (slots.size() == 5) {
      EXPECT_FALSE(lines.near_full());
    }
    if (slots.size() == 6) {
      EXPECT_TRUE(lines.near_full());
    }
  }
  EXPECT_EQ(lines.in_use(), 8);
  EXPECT_EQ(lines.held_by("10.0.0.9"), 3);
  // A line that closes gives its address its place back, moved or not.
  serve::LineLimit::Slot moved = std::move(slots[0]);
  // Moving a slot hands on its line without freeing it or counting it twice: the address still
  // holds 2 until release is called on the new owner.
  EXPECT_EQ(lines.held_by("10.0.0.1"), 2);
  moved.release();
  EXPECT_EQ(lines.held_by("10.0.0.1"), 1);
  // The vector still contains the slot that was moved from. It must give nothing back, or the
  // total would not end at exactly 0.
  slots.clear();
  EXPECT_EQ(lines.in_use(), 0);
  serve::LineLimit::Slot slot;
  EXPECT_EQ(lines.admit("10.0.0.1", slot), Answer::admitted);
}

TEST(LineLimit, RefusalsOfAnAddressAreLoggedOnceAMinute) {
  serve::LineLimit lines(8, 1, {});
  // Starts at -1 to show that log_refusal itself sets it to 0 for the first refusal.
  int more = -1;
  EXPECT_TRUE(lines.log_refusal("10.0.0.1", 1000, more));
  EXPECT_EQ(more, 0);
  for (int i = 0; i < 50; ++i) EXPECT_FALSE(lines.log_refusal("10.0.0.1", 2000 + i, more));
  EXPECT_TRUE(lines.log_refusal("10.0.0.2", 2000, more));
  EXPECT_TRUE(lines.log_refusal("10.0.0.1", 61000, more));
  EXPECT_EQ(more, 50);
}

// A dialogue on a fresh accounts file; out collects what the caller sees.
struct Dialogue {
  // The order of the members matters: accounts needs the path from dir, and login, declared after
  // accounts, throttle and log, is destroyed before them.
  TempDir dir{"serve"};
  Accounts accounts{dir.file("ACCOUNTS.TXT")};
  Throttle throttle;
  std::vector<std::string> log;
  std::unique_ptr<Login> login;
  std::string out;
  // The clock stands still. Keys arrive at this time, and a test lets time pass by giving tick a
  // later one.
  long now = 5000;

  explicit Dialogue(bool apply_only = false, bool charset_choice = true) {
    Login::Options o;
    o.address = "127.0.0.1";
    o.what = "telnet from 127.0.0.1:1";
    o.apply_only = apply_only;
    o.charset_choice = charset_choice;
    // The callback holds this, so a Dialogue must stay where it was constructed.
    o.log = [this](const std::string& line) { log.push_back(line); };
    login = std::make_unique<Login>(accounts, throttle, o);
    login->start(now, out);
  }
  // One call may carry several lines, as when a name and a password arrive together; feed has to
  // split them itself.
  void type(const std::string& keys) { login->feed(keys, now, out); }
};

TEST(Login, NewAccountAfterAShortPasswordAndTwoThatDiffer) {
  Dialogue d;
  // CR LF ends one line here and a bare CR does below. The LF must not count as an empty answer to
  // the next question.
  d.type("NEW\r\n");
  d.type("Anna\r");
  d.type("abc\r");
  EXPECT_NE(d.out.find("at least 6 characters"), std::string::npos);
  // After the short password the dialogue asks for a password again and not for the name. The same
  // holds after two that differ, so the next line types just the pair.
  d.type("secret99\rsecret98\r");
  EXPECT_NE(d.out.find("The two passwords differ."), std::string::npos);
  d.type("secret99\rsecret99\r");
  ASSERT_TRUE(d.login->done()) << d.out;
  EXPECT_EQ(d.login->account(), "Anna");
  EXPECT_EQ(d.out.find("secret"), std::string::npos);  // echoed as stars
  ASSERT_EQ(d.log.size(), 1u);
  EXPECT_EQ(d.log[0], "Account: Anna opened (telnet from 127.0.0.1:1)");
}

TEST(Login, TakenAndReservedNamesAreRefused) {
  Dialogue d(true);
  std::string error;
  ASSERT_TRUE(d.accounts.create("Anna", "secret99", error));
  for (const char* name : {"anna", "NEW", "utf8", "x", "a@b"}) {
    // Cleared for each name, so that the search sees the answer to this one alone.
    d.out.clear();
    d.type(std::string(name) + "\r");
    EXPECT_EQ(d.out.find("Password"), std::string::npos) << name;
  }
  // The refusals leave the dialogue at the name, and a good name then leads on to the password.
  // This shows that the missing prompt above was due to the names.
  d.type("Bo\r");
  EXPECT_NE(d.out.find("Password (6"), std::string::npos);
}

TEST(Login, FiveWrongPasswordsCloseTheLineAndSlowTheAddress) {
  Dialogue d;
  std::string error;
  ASSERT_TRUE(d.accounts.create("Anna", "secret99", error));
  for (int i = 0; i < 5; ++i) {
    // Checked before each attempt: four failures keep the line open and the fifth closes it.
    ASSERT_FALSE(d.login->closed()) << i;
    d.type("Anna\rwrong" + std::to_string(i) + "\r");
  }
  EXPECT_TRUE(d.login->closed());
  EXPECT_EQ(d.login->close_reason(), "five failed logins");
  EXPECT_NE(d.out.find("Too many failed logins"), std::string::npos);
  for (const std::string& line : d.log) EXPECT_EQ(line.find("wrong"), std::string::npos) << line;

  // The next line from that address: even the right password waits.
  Dialogue next;
  // A second Dialogue has a throttle of its own, so the five failures of the address are entered
  // by hand, one here and four in the loop. They make a wait of 1000 ms.
  next.throttle.failed("127.0.0.1", next.now);
  for (int i = 0; i < 4; ++i) next.throttle.failed("127.0.0.1", next.now);
  ASSERT_TRUE(next.accounts.create("Anna", "secret99", error));
  next.type("Anna\rsecret99\r");
  EXPECT_FALSE(next.login->done());
  // The password has been taken but is not judged until the wait is over: at 999 ms nothing
  // happens, at 1000 ms tick completes the login. What is typed in between must not disturb it.
  next.login->tick(next.now + 999, next.out);
  EXPECT_FALSE(next.login->done());
  next.type("typed while waiting\r");
  next.login->tick(next.now + 1000, next.out);
  EXPECT_TRUE(next.login->done()) << next.out;
}

TEST(Login, OverlongLinesKeepTheirFieldAndJunkClosesTheLine) {
  Dialogue d;
  // The field takes 12 characters. The other 288 are neither stored nor echoed, and the CR still
  // ends the line and brings the next prompt. No account exists here, so the password is asked for
  // an unknown name as well.
  d.type(std::string(300, 'a') + "\r");
  EXPECT_NE(d.out.find(std::string(12, 'a') + "\r\n"), std::string::npos);
  EXPECT_EQ(d.out.find(std::string(13, 'a')), std::string::npos);
  EXPECT_NE(d.out.find("Password:"), std::string::npos);
  // Arrow keys are not junk; a flood of control bytes is.
  d.type("\x1b[A\x1b[B\x1bOC");
  EXPECT_FALSE(d.login->closed());
  // One byte more than kJunkLimit, so the limit is passed whether or not the arrow keys before it
  // were counted.
  d.type(std::string(Login::kJunkLimit + 1, '\x01'));
  EXPECT_TRUE(d.login->closed());
  EXPECT_EQ(d.login->close_reason(), "junk on the line");
}

TEST(Login, TelnetCallersChooseTheirCharacters) {
  Dialogue d;
  EXPECT_FALSE(d.login->utf8());
  // The words are taken at the name prompt in either case and do not end the dialogue: a second
  // choice replaces the first.
  d.type("utf8\r");
  EXPECT_TRUE(d.login->utf8());
  d.type("CP437\r");
  EXPECT_FALSE(d.login->utf8());
  EXPECT_NE(d.out.find("Characters: UTF-8."), std::string::npos);
}

TEST(Login, TimesOut) {
  Dialogue d;
  // The limit is inclusive: one millisecond before it the line stays open, and at kTimeoutMs after
  // the start it closes.
  d.login->tick(d.now + Login::kTimeoutMs - 1, d.out);
  EXPECT_FALSE(d.login->closed());
  d.login->tick(d.now + Login::kTimeoutMs, d.out);
  EXPECT_TRUE(d.login->closed());
}

TEST(Login, TimesOutSoonerWhileTheLinesAreNearlyFull) {
  Dialogue d;
  d.login->tick(d.now + Login::kBusyTimeoutMs - 1, d.out, true);
  EXPECT_FALSE(d.login->closed());
  // The same moment is tried with the flag off and then on. The earlier tick with true must leave
  // nothing behind, since the shorter limit applies only while a tick says the lines are nearly
  // full.
  d.login->tick(d.now + Login::kBusyTimeoutMs, d.out, false);
  EXPECT_FALSE(d.login->closed());
  d.login->tick(d.now + Login::kBusyTimeoutMs, d.out, true);
  EXPECT_TRUE(d.login->closed());
}

// What was typed at Name reaches the log only when it is an account's name:
// a caller may type the password there.
TEST(Login, AFailedLoginLogsOnlyAnAccountsName) {
  struct Case {
    const char* typed;
    const char* logged;
  } cases[] = {
      {"anna", "Login failed: name \"anna\", attempt 1"},
      {"hunter2xyz", "Login failed: no account of that name, attempt 1"},
  };
  for (const Case& c : cases) {
    Dialogue d;
    std::string error;
    ASSERT_TRUE(d.accounts.create("Anna", "secret99", error));
    d.type(std::string(c.typed) + "\rwrong99\r");
    ASSERT_EQ(d.log.size(), 1u) << c.typed;
    // Just the start is compared, since the log line goes on after the attempt number. The name
    // appears as typed, "anna", and not in the account's spelling.
    EXPECT_EQ(d.log[0].substr(0, std::strlen(c.logged)), c.logged);
    if (std::strcmp(c.typed, "anna") != 0) {
      EXPECT_EQ(d.log[0].find(c.typed), std::string::npos) << d.log[0];
    }
  }
}

TEST(Login, ANewAccountMayNotTakeTheNameOfAnAgent) {
  Dialogue d(true);
  std::vector<std::string> asked;
  // The constructor has already started a dialogue without agent_named. It is dropped and replaced
  // by one whose options include the callback.
  d.login = nullptr;
  Login::Options o;
  o.address = "127.0.0.1";
  o.apply_only = true;
  o.agent_named = [&](const std::string& name) {
    asked.push_back(name);
    return name == "Anna Berg";
  };
  d.login = std::make_unique<Login>(d.accounts, d.throttle, o);
  d.login->start(d.now, d.out);
  d.type("Anna Berg\r");
  EXPECT_NE(d.out.find("That name is taken by an agent of this game; choose another."), std::string::npos) << d.out;
  EXPECT_EQ(d.out.find("Password (6"), std::string::npos);
  d.type("Anna Lind\r");
  EXPECT_NE(d.out.find("Password (6"), std::string::npos);
  // The callback is asked once for each name, with the whole name including its blank. The
  // accepted name had to pass it too.
  EXPECT_EQ(asked, (std::vector<std::string>{"Anna Berg", "Anna Lind"}));
}

TEST(Settings, BadValuesNameTheFileAndKeepTheDefault) {
  TempDir dir("serve");
  dir.write("XYBOR.CFG",
            "Tester Anna Berg\nTelnetPort 70000\nSSHPort off\nWebPort 0\nServeAddress localhost\n"
            "ServeNodes 0\nServeNodes 4\nLogFileName SERVE.LOG\nInactivityTimeout soon\n");
  serve::Settings s;
  std::vector<std::string> messages;
  // 70000 is above the highest port, 65535, so the default 2323 stays. "off" gives -1, while 0 is
  // taken as a value of its own. ServeNodes 0 is refused with a message, and the valid line after
  // it still counts.
  serve::read_settings(dir.file("XYBOR.CFG"), s, messages);
  EXPECT_EQ(s.telnet_port, 2323);
  EXPECT_EQ(s.ssh_port, -1);
  EXPECT_EQ(s.web_port, 0);
  EXPECT_EQ(s.address, "127.0.0.1");
  EXPECT_EQ(s.nodes, 4);
  EXPECT_EQ(s.log_file, "SERVE.LOG");
  std::string all;
  for (const std::string& m : messages) all += m + "\n";
  for (const char* part : {"XYBOR.CFG: TelnetPort needs a port number", "XYBOR.CFG: ServeAddress needs an IP address",
                           "XYBOR.CFG: ServeNodes needs a number of nodes", "InactivityTimeout needs a number"})
    EXPECT_NE(all.find(part), std::string::npos) << part << "\n" << all;
  EXPECT_EQ(all.find("Tester"), std::string::npos) << all;  // the game's own keyword
}

TEST(Settings, TheLinesOfAnAddressAndTheSecondLogin) {
  struct Case {
    const char* text;
    int lines;
    // Commas and blanks both separate addresses. One that cannot be read is reported and left out,
    // while the others on its line are kept.
    std::vector<std::string> own;
    bool end_first;
    const char* message;  // "" none
  } cases[] = {
      {"", 4, {}, false, ""},
      {"ServeLinesPerAddress 10\nServeSecondLogin endfirst\n", 10, {}, true, ""},
      {"ServeLinesPerAddress 0\n", 4, {}, false, "ServeLinesPerAddress needs a number of lines from 1 to 256"},
      {"ServeOwnAddresses 127.0.0.1, ::1 192.168.1.300\n", 4, {"127.0.0.1", "::1"}, false,
       "ServeOwnAddresses takes IP addresses such as 127.0.0.1, not \"192.168.1.300\""},
      {"ServeSecondLogin later\n", 4, {}, false, "ServeSecondLogin needs Refuse or EndFirst"},
  };
  for (const Case& c : cases) {
    TempDir dir("serve");
    dir.write("XYBOR.CFG", c.text);
    serve::Settings s;
    std::vector<std::string> messages;
    serve::read_settings(dir.file("XYBOR.CFG"), s, messages);
    EXPECT_EQ(s.lines_per_address, c.lines) << c.text;
    EXPECT_EQ(s.own_addresses, c.own) << c.text;
    EXPECT_EQ(s.end_first_call, c.end_first) << c.text;
    if (*c.message) {
      // Exactly one message for a bad value, so a second complaint about the same line would fail
      // here.
      ASSERT_EQ(messages.size(), 1u) << c.text;
      EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
    } else {
      EXPECT_TRUE(messages.empty()) << c.text << messages.size();
    }
  }
  EXPECT_TRUE(serve::is_server_keyword("ServeLinesPerAddress"));
  EXPECT_TRUE(serve::is_server_keyword("serveownaddresses"));
  EXPECT_TRUE(serve::is_server_keyword("ServeSecondLogin"));
}

TEST(NodeFiles, TheGameGetsTheCallersNameSocketAndCharacters) {
  serve::GameCall c;
  c.node = 7;
  c.name = "Bo Lind";
  c.account_number = 12;
  c.minutes = 45;
  // The fields of the call appear in a fixed order of lines: account number 12 on the fifth, the
  // name on the sixth and seventh, the minutes on the ninth and the node on the eleventh. Each
  // line ends in CR LF.
  EXPECT_EQ(serve::door32_text(c),
            "2\r\n3\r\n38400\r\nXybor serve\r\n12\r\nBo Lind\r\nBo Lind\r\n10\r\n45\r\n1\r\n7\r\n");
  std::string cfg = serve::node_config_text("Tester Anna\nTelnetPort 23 ; the world\nRemoteCharset UTF-8\n", false);
  EXPECT_NE(cfg.find("\nTester Anna\n"), std::string::npos) << cfg;
  // A line with a server keyword is turned into a comment and not removed, and its own comment
  // stays behind it. The Tester line, which is the game's, passes unchanged.
  EXPECT_NE(cfg.find("\n; TelnetPort 23 ; the world\n"), std::string::npos) << cfg;
  EXPECT_NE(cfg.find("\n; RemoteCharset UTF-8\n"), std::string::npos) << cfg;
  // The last 20 characters are exactly "RemoteCharset CP437\n". The sysop's UTF-8 line is
  // commented out, so the value chosen by the false argument is the one in force.
  EXPECT_EQ(cfg.substr(cfg.size() - 20), "RemoteCharset CP437\n");
  // A keyword is compared whole, as the game reads it: a NUL inside does
  // not make "Node" of it, and the line stays for the game to refuse.
  const std::string nul_keyword("Node\0x 5\n", 9);
  cfg = serve::node_config_text("Node\t4\n" + nul_keyword, false);
  EXPECT_NE(cfg.find("\n; Node\t4\n" + nul_keyword), std::string::npos) << cfg;
}

}  // namespace
