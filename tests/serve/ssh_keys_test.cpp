// SSH keys on accounts: which keys are taken, how the accounts file keeps
// them beside the older fields, and logins with them against a real server.
#include <gtest/gtest.h>
#include <libssh/libssh.h>

#include <fstream>

#include "serve/accounts.h"
#include "serve/ssh_keys.h"
#include "tests/fixture/temp_dir.h"
#include "tests/harness/pty_program.h"
#include "tests/serve/serve_fixture.h"

namespace {

using game_fixture::GameDir;
using serve_fixture::NetCaller;
using serve_fixture::Server;

// A fresh key of the type and size, owned by the caller.
ssh_key make_key(ssh_keytypes_e type, int bits) {
  ssh_key k = nullptr;
  // A failed generation comes back as null, so a test can assert on the key before it uses it.
  return ssh_pki_generate(type, bits, &k) == SSH_OK ? k : nullptr;
}

// Frees its key at the end of the scope, after a failed ASSERT too, since that returns from the
// test early. Build it in place with braces: a copy would free the same key twice. Code that is
// handed the bare `key` must not outlive the holder.
struct KeyHolder {
  ssh_key key;
  ~KeyHolder() { ssh_key_free(key); }
};

TEST(SshKeys, AllowedTypesAndSizesOnly) {
  // The size 0 goes with the types that fix their own size; only RSA takes a number of bits here.
  KeyHolder ed{make_key(SSH_KEYTYPE_ED25519, 0)}, ec{make_key(SSH_KEYTYPE_ECDSA_P256, 0)},
      rsa2048{make_key(SSH_KEYTYPE_RSA, 2048)}, rsa1024{make_key(SSH_KEYTYPE_RSA, 1024)};
  ASSERT_TRUE(ed.key && ec.key && rsa2048.key && rsa1024.key);
  std::string ed_text = serve::key_text(ed.key);
  // The part after the type name and its space. It is sound base64 of an Ed25519 key, so the cases
  // below that put another type name before it are refused for the type and not for damaged text.
  std::string ed_base64 = ed_text.substr(ed_text.find(' ') + 1);
  struct Case {
    // The line as a sysop or caller would give it: type, base64 text and perhaps a comment, with
    // blanks in front in one case.
    std::string line;
    bool ok;
    // Words the reason must contain; looked at only when the line is refused.
    const char* why;
  } cases[] = {
      {ed_text + " anna@home", true, ""},
      {"  " + serve::key_text(ec.key), true, ""},
      {serve::key_text(rsa2048.key), true, ""},
      {serve::key_text(rsa1024.key), false, "an RSA key of 1024 bits; 2048 at the least"},
      {"ssh-dss " + ed_base64, false, "is no key type taken here"},
      {"ssh-rsa " + ed_base64, false, "damaged or of another type"},
      {"ssh-ed25519 " + ed_base64.substr(0, 20), false, "damaged"},
      {"ssh-ed25519", false, "base64 text is missing"},
      {"", false, "no key"},
  };
  for (const Case& c : cases) {
    // Fresh strings for each case, so that no key or reason is left over from the case before.
    std::string key, why;
    EXPECT_EQ(serve::parse_public_key(c.line, key, why), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(key.find("anna@home"), std::string::npos);
      // The key that comes back is the line without its leading blanks and its comment. For the
      // ECDSA case the first character that is no blank stands at 2, so the comparison starts
      // there and runs for the key's length.
      EXPECT_EQ(key, c.line.substr(c.line.find_first_not_of(' '), key.size()));
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.line << ": " << why;
    }
  }
  // `rfind` with position 0 can match only at the very start, so this asks whether the text begins
  // with these words.
  EXPECT_EQ(serve::key_fingerprint(ed_text).rfind("ED25519 SHA256:", 0), 0u);
  EXPECT_EQ(serve::key_fingerprint(ed_text), "ED25519 " + serve::sha256_fingerprint(ed.key));
}

TEST(SshKeys, TheAccountsFileKeepsKeysAfterTheAgent) {
  std::string dir = fixture::make_temp_dir("keys");
  std::string path = dir + "/ACCOUNTS.TXT";
  KeyHolder ed{make_key(SSH_KEYTYPE_ED25519, 0)}, other{make_key(SSH_KEYTYPE_ED25519, 0)};
  std::string key = serve::key_text(ed.key);
  {
    // The block ends this object before the file is edited by hand; the checks after it use a
    // second one, built from the path.
    serve::Accounts accounts(path);
    std::string error;
    ASSERT_TRUE(accounts.create("Anna", "secret99", error)) << error;
    ASSERT_TRUE(accounts.create("Bo", "secret99", error)) << error;
    ASSERT_TRUE(accounts.add_key("Anna", key + " laptop", error)) << error;
    // The same key without its comment still counts as a duplicate: the key decides, not the whole
    // line given.
    EXPECT_FALSE(accounts.add_key("Anna", key, error));
    EXPECT_EQ(error, "that key is on the account already");
    EXPECT_FALSE(accounts.add_key("Anna", "ssh-dss AAAA", error));
    // `key_allowed` takes the name in any case and writes the account's own spelling back into it,
    // which is why the name is a variable and is set again before later calls.
    std::string name = "anna";
    EXPECT_TRUE(accounts.key_allowed(name, key));
    EXPECT_EQ(name, "Anna");
    name = "Bo";
    EXPECT_FALSE(accounts.key_allowed(name, key));  // another account's key
    std::string other_key = serve::key_text(other.key);
    name = "Anna";
    EXPECT_FALSE(accounts.key_allowed(name, other_key));
  }
  std::string text = serve_fixture::read_file(path);
  EXPECT_NE(text.find("\nAnna\t$argon2id$"), std::string::npos) << text;
  // "-" is the agent field with no agent bound. The key ends the line, so the comment "laptop" was
  // not stored, and neither refused key was added.
  EXPECT_NE(text.find("\t-\t" + key + "\n"), std::string::npos) << text;
  // The sysop adds a key by hand, a damaged one too, and binds an agent: the
  // good key logs in, the damaged one is named and kept as it stands.
  std::string bo_line = text.substr(text.find("\nBo\t") + 1);
  // Cut before the newline; the keys appended below then stay on Bo's own line, each after a tab.
  bo_line = bo_line.substr(0, bo_line.find('\n'));
  std::string other_key = serve::key_text(other.key);
  std::string edited = text;
  edited.replace(edited.find(bo_line), bo_line.size(), bo_line + "\t" + other_key + " bo@work\tssh-rsa AAAAB3broken");
  {
    // The inner block closes the stream, so the whole text is in the file before the accounts are
    // read again.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << edited;
  }
  serve::Accounts accounts(path);
  std::string name = "Bo";
  EXPECT_TRUE(accounts.key_allowed(name, other_key));
  std::string problems = accounts.take_problems();
  EXPECT_NE(problems.find("line 3: an SSH key of Bo is left out: the key's base64 text is damaged"), std::string::npos)
      << problems;
  std::string error;
  // Binding rewrites Bo's line, which puts the hand-edited fields to the test: "-" must become
  // "Blaster" while the good key keeps its comment and the damaged one its text.
  ASSERT_TRUE(accounts.bind("Bo", "Blaster", error)) << error;
  text = serve_fixture::read_file(path);
  EXPECT_NE(text.find("Bo\t$argon2id$"), std::string::npos);
  EXPECT_NE(text.find("\tBlaster\t" + other_key + " bo@work\tssh-rsa AAAAB3broken\n"), std::string::npos) << text;
  // Only the usable key is listed, and without the comment that the file still holds.
  EXPECT_EQ(accounts.keys("Bo"), std::vector<std::string>{other_key});
}

// A caller logs in with the password while the client offers a key, adds
// it from the account menu, and calls again with the key alone; a key not
// on the account is refused. The server names its host key's fingerprint.
TEST(SshKeys, AKeyAddedFromTheMenuLogsInWithoutThePassword) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  serve_fixture::add_account(dir, "Anna", "secret99");
  Server server(dir, {"WebPort Off", "TelnetPort Off"});
  ASSERT_TRUE(server.ok()) << server.error();
  // Declared before the callers, which are given the bare keys, so the keys are freed after them.
  KeyHolder mine{make_key(SSH_KEYTYPE_ED25519, 0)}, stranger{make_key(SSH_KEYTYPE_ECDSA_P256, 0)};
  std::string fingerprint = serve::key_fingerprint(serve::key_text(mine.key));
  {
    NetCaller anna(server.port("SSH"), "Anna", "secret99", 80, 24, mine.key);
    ASSERT_EQ(anna.auth_result(), SSH_AUTH_SUCCESS);
    EXPECT_NE(server.output().find("Serve: the SSH host key is ED25519 " + anna.host_fingerprint() + " (SSHHOST.KEY)"),
              std::string::npos)
        << server.output() << anna.host_fingerprint();
    ASSERT_TRUE(anna.wait_for("Add the SSH key your client offered; then no password is asked", 10000)) << anna.failure();
    EXPECT_TRUE(anna.screen().contains(fingerprint)) << anna.failure();
    anna.type("K");
    ASSERT_TRUE(anna.wait_for("On your account now:")) << anna.failure();
    std::string shown = anna.screen().text();
    // The fingerprint is on the screen already, in the offer checked above. Searching from the
    // heading on makes sure that it is found in the account's list.
    EXPECT_NE(shown.find(fingerprint, shown.find("On your account now:")), std::string::npos) << anna.failure();
    anna.type("P");
    ASSERT_TRUE(anna.wait_for("Any Key", 10000)) << anna.failure();
  }
  EXPECT_TRUE(server.wait_output("SSH key " + fingerprint + " added to Anna by its caller"));
  // The next call waits until Anna's first game is over, so the two do not overlap.
  ASSERT_TRUE(server.wait_output("free; the game of Anna ended", 20000)) << server.output();
  {
    NetCaller again(server.port("SSH"), "Anna", "", 80, 24, mine.key);
    ASSERT_EQ(again.auth_result(), SSH_AUTH_SUCCESS);
    // Straight to the game: no menu, no password.
    ASSERT_TRUE(again.wait_for("Any Key", 10000)) << again.failure();
    EXPECT_FALSE(again.screen().contains("Your account")) << again.failure();
  }
  EXPECT_TRUE(server.wait_output("Login: Anna with the SSH key " + fingerprint));
  // A key of another type than Anna's, so the refusal in the log can be told from her logins by
  // its type name.
  NetCaller intruder(server.port("SSH"), "Anna", "", 80, 24, stranger.key);
  EXPECT_NE(intruder.auth_result(), SSH_AUTH_SUCCESS);
  EXPECT_FALSE(intruder.connected());
  EXPECT_TRUE(server.wait_output("Login refused: an SSH key (ECDSA-256 SHA256:"));
  EXPECT_EQ(server.stop(), 0);
}

// The sysop puts a caller's OpenSSH key on the account by hand, as the
// README tells; Debian's ssh logs in with it and no password.
TEST(SshKeys, OpenSshLogsInWithAKeyTheSysopAdded) {
  std::string ssh = serve_fixture::find_program("ssh"), keygen = serve_fixture::find_program("ssh-keygen");
  if (ssh.empty() || keygen.empty()) GTEST_SKIP() << "no ssh or ssh-keygen on PATH (openssh-client)";
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  serve_fixture::add_account(dir, "Bo Lind", "hunter22");
  std::string keys = fixture::make_temp_dir("openssh");
  {
    harness::ProgramOptions k;
    k.path = keygen;
    k.args = {"-q", "-t", "ed25519", "-N", "", "-C", "bo@home", "-f", keys + "/id"};
    harness::PtyProgram make(k);
    ASSERT_EQ(make.wait_exit(20000), 0) << make.output();
  }
  std::string pub = serve_fixture::read_file(keys + "/id.pub");
  ASSERT_FALSE(pub.empty());
  // Takes off the line end that ssh-keygen writes; left in, it would break the account's line in
  // two. For "abc\n" the last character kept is at 2, and the erasing starts at 3.
  pub.erase(pub.find_last_not_of("\r\n") + 1);
  std::string accounts = serve_fixture::read_file(dir.file("ACCOUNTS.TXT"));
  // The position of the newline that ends Bo Lind's line; text inserted there lands before it, as
  // the last field.
  size_t end = accounts.find('\n', accounts.find("Bo Lind\t"));
  // The account's line ends in its agent field ("-": none yet); the key follows.
  ASSERT_EQ(accounts.substr(end - 2, 2), "\t-") << accounts;
  accounts.insert(end, "\t" + pub);
  dir.write("ACCOUNTS.TXT", accounts);
  Server server(dir, {"WebPort Off", "TelnetPort Off"});
  ASSERT_TRUE(server.ok()) << server.error();
  harness::ProgramOptions o;
  o.path = ssh;
  // Only the key file can log in: no password, no prompt, no keys from an agent and no settings of
  // the user who runs the test. `-tt` asks for a terminal on the server's side.
  o.args = {"-tt", "-p", std::to_string(server.port("SSH")), "-l", "Bo Lind", "-i", keys + "/id",
            "-o", "IdentitiesOnly=yes", "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
            "-o", "LogLevel=ERROR", "-o", "PreferredAuthentications=publickey", "-o", "PasswordAuthentication=no",
            "-o", "BatchMode=yes", "-F", "/dev/null", "127.0.0.1"};
  o.env = {"LANG=C.UTF-8", "TERM=xterm"};
  o.utf8 = true;
  harness::PtyProgram client(o);
  ASSERT_TRUE(client.wait_for("Any Key", 20000)) << client.last_failure() << server.output();
  EXPECT_TRUE(server.wait_output("Login: Bo Lind with the SSH key ED25519 SHA256:"));
  // The key with its comment "bo@home" was read without complaint.
  EXPECT_EQ(server.output().find("an SSH key of Bo Lind is left out"), std::string::npos) << server.output();
  client.hang_up();
  EXPECT_EQ(server.stop(), 0);
}

// Debian's ssh offers its key before the password (sshpass types that):
// the account menu puts the key on, and the next call needs no password.
TEST(SshKeys, OpenSshsOfferedKeyIsAddedFromTheMenu) {
  std::string ssh = serve_fixture::find_program("ssh"), keygen = serve_fixture::find_program("ssh-keygen"),
              sshpass = serve_fixture::find_program("sshpass");
  if (ssh.empty() || keygen.empty() || sshpass.empty()) GTEST_SKIP() << "no ssh, ssh-keygen or sshpass on PATH";
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  serve_fixture::add_account(dir, "Cy", "secret77");
  std::string keys = fixture::make_temp_dir("openssh");
  {
    harness::ProgramOptions k;
    k.path = keygen;
    // ECDSA with 256 bits, to match the "ECDSA-256" looked for on the screen and in the log.
    k.args = {"-q", "-t", "ecdsa", "-b", "256", "-N", "", "-f", keys + "/id"};
    harness::PtyProgram make(k);
    ASSERT_EQ(make.wait_exit(20000), 0) << make.output();
  }
  Server server(dir, {"WebPort Off", "TelnetPort Off"});
  ASSERT_TRUE(server.ok()) << server.error();
  // Gives the options for either call. It reads the server's port, so it can be called only once
  // the server is up.
  auto client = [&](bool password) {
    harness::ProgramOptions o;
    std::vector<std::string> args = {"-tt", "-p", std::to_string(server.port("SSH")), "-l", "Cy", "-i", keys + "/id",
                                     "-o", "IdentitiesOnly=yes", "-o", "StrictHostKeyChecking=no",
                                     "-o", "UserKnownHostsFile=/dev/null", "-o", "LogLevel=ERROR",
                                     "-o", "NumberOfPasswordPrompts=1", "-F", "/dev/null"};
    if (password) {
      o.path = sshpass;
      // sshpass takes its own arguments first, then the program to run; ssh's arguments follow
      // below. That is why they are gathered in a list of their own.
      o.args = {"-p", "secret77", ssh};
      // The key goes first, so the server has seen it by the time the password lets the caller in.
      args.insert(args.end(), {"-o", "PreferredAuthentications=publickey,password"});
    } else {
      o.path = ssh;
      // With the key as the only method and no prompts, this call fails unless the menu has put
      // the key on the account.
      args.insert(args.end(), {"-o", "PreferredAuthentications=publickey", "-o", "BatchMode=yes"});
    }
    // The host comes last, after the options that either branch has added.
    args.push_back("127.0.0.1");
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.env = {"LANG=C.UTF-8", "TERM=xterm"};
    o.utf8 = true;
    return o;
  };
  {
    harness::PtyProgram first(client(true));
    ASSERT_TRUE(first.wait_for("Add the SSH key your client offered", 20000)) << first.last_failure();
    EXPECT_TRUE(first.wait_for("ECDSA-256 SHA256:")) << first.last_failure();
    first.type("K");
    ASSERT_TRUE(first.wait_for("On your account now:")) << first.last_failure();
    first.type("P");
    ASSERT_TRUE(first.wait_for("Any Key", 20000)) << first.last_failure();
    first.hang_up();
  }
  // The first game must have ended before the same account calls again.
  ASSERT_TRUE(server.wait_output("free; the game of Cy ended", 20000)) << server.output();
  harness::PtyProgram second(client(false));
  ASSERT_TRUE(second.wait_for("Any Key", 20000)) << second.last_failure() << server.output();
  EXPECT_FALSE(second.screen().contains("Your account")) << second.last_failure();
  EXPECT_TRUE(server.wait_output("Login: Cy with the SSH key ECDSA-256 SHA256:"));
  second.hang_up();
  EXPECT_EQ(server.stop(), 0);
}

}  // namespace
