// SSH callers: Debian's ssh client (with sshpass typing the password)
// against a real server on 127.0.0.1.
#include <sys/stat.h>


#include <gtest/gtest.h>

#include "tests/harness/pty_program.h"
#include "tests/serve/serve_fixture.h"

namespace {

using game_fixture::GameDir;
using serve_fixture::Server;
using serve_fixture::read_file;

// ssh as a caller runs it, the password typed by sshpass; "" when a
// client is missing.
bool ssh_options(const Server& server, const std::string& user, const std::string& password,
                 harness::ProgramOptions& o, std::string& missing) {
  // Both clients are looked up before anything is started. When both are absent only sshpass is
  // named, and the caller puts that name in its skip message.
  std::string sshpass = serve_fixture::find_program("sshpass"), ssh = serve_fixture::find_program("ssh");
  if (sshpass.empty() || ssh.empty()) {
    missing = sshpass.empty() ? "sshpass" : "ssh (openssh-client)";
    return false;
  }
  o.path = sshpass;
  // The first -p is sshpass's and carries the password; the second comes after ssh and is the
  // port. -tt asks for a terminal in any case. The host key options keep ssh from stopping at a
  // yes/no question over a key it has not seen, and -F /dev/null keeps the user's own settings
  // out. With public keys off and a single prompt, a wrong password ends ssh instead of bringing a
  // second question.
  o.args = {"-p", password, ssh, "-tt", "-p", std::to_string(server.port("SSH")), "-l", user,
            "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null", "-o", "LogLevel=ERROR",
            "-o", "PubkeyAuthentication=no", "-o", "PreferredAuthentications=password",
            "-o", "NumberOfPasswordPrompts=1", "-F", "/dev/null", "127.0.0.1"};
  o.env = {"LANG=C.UTF-8", "TERM=xterm"};
  o.utf8 = true;
  return true;
}

TEST(Ssh, PasswordLoginReachesTheZoneMapInUtf8) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  // The account has to exist before the login, since only the user name "new" is led through
  // opening one.
  serve_fixture::add_account(dir, "Bo Lind", "hunter22");
  Server server(dir, {"WebPort Off", "TelnetPort Off"});
  ASSERT_TRUE(server.ok()) << server.error();
  harness::ProgramOptions o;
  std::string missing;
  // GTEST_SKIP returns from the test here, so stop() is not reached; the Server's destructor kills
  // the process.
  if (!ssh_options(server, "Bo Lind", "hunter22", o, missing)) GTEST_SKIP() << "no " << missing << " on PATH";
  harness::PtyProgram client(o);
  // The key exchange and the password's hash take their time on a busy machine.
  ASSERT_TRUE(client.wait_for("Any Key", 20000)) << client.last_failure();
  ASSERT_TRUE(game_fixture::new_agent(client, "Bobo")) << client.last_failure();
  EXPECT_TRUE(client.screen().contains("═")) << client.screen().dump();
  EXPECT_NE(read_file(dir.file("SERVE/NODE1/XYBOR.CFG")).find("RemoteCharset UTF-8"), std::string::npos);
  client.type("Q");
  EXPECT_TRUE(client.wait_for("Thank you for playing Xybor, Bo Lind", 10000)) << client.last_failure();
  // ssh passes on the exit status of the remote session and gives 255 for a failure of its own, so
  // 0 means that the server ended the session in good order.
  EXPECT_EQ(client.wait_exit(10000), 0);

  struct stat st {};
  ASSERT_EQ(stat(dir.file("SSHHOST.KEY").c_str(), &st), 0);
  // The mask takes off the file type bits, leaving the permissions: the host's private key is for
  // its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // DOOR.LOG is read just once, so the test first waits until the call is over.
  ASSERT_TRUE(server.wait_output("node 1: free"));
  std::string log = read_file(dir.file("DOOR.LOG"));
  EXPECT_NE(log.find("Login: Bo Lind (SSH from 127.0.0.1"), std::string::npos) << log;
  EXPECT_EQ(log.find("hunter22"), std::string::npos);
  EXPECT_EQ(server.stop(), 0);
}

TEST(Ssh, WrongPasswordIsRefusedAndLogged) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  serve_fixture::add_account(dir, "Anna", "secret99");
  Server server(dir, {"WebPort Off", "TelnetPort Off"});
  ASSERT_TRUE(server.ok()) << server.error();
  harness::ProgramOptions o;
  std::string missing;
  // Only the case of the first letter differs from the account's password, so the check has to be
  // exact.
  if (!ssh_options(server, "Anna", "Secret99", o, missing)) GTEST_SKIP() << "no " << missing << " on PATH";
  harness::PtyProgram client(o);
  EXPECT_NE(client.wait_exit(15000), 0) << client.last_failure();
  EXPECT_TRUE(server.wait_output("Login failed: name \"Anna\"")) << server.output();
  // "plays" stands in the line logged when a caller gets a node; the refused caller must not have
  // got that far.
  EXPECT_EQ(server.output().find("plays"), std::string::npos);
  EXPECT_EQ(server.stop(), 0);
}

TEST(Ssh, TheUserNewOpensAnAccount) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  Server server(dir, {"WebPort Off", "TelnetPort Off"});
  ASSERT_TRUE(server.ok()) << server.error();
  harness::ProgramOptions o;
  std::string missing;
  // No account is called "new" and "anything" is no one's password: the login is let through to
  // the dialogue, which asks for the real name and password.
  if (!ssh_options(server, "new", "anything", o, missing)) GTEST_SKIP() << "no " << missing << " on PATH";
  harness::PtyProgram client(o);
  ASSERT_TRUE(client.wait_for("Name (2 to 12", 20000)) << client.last_failure();
  client.type("Cleo\r");
  ASSERT_TRUE(client.wait_for("Password (6")) << client.last_failure();
  client.type("secret77\r");
  ASSERT_TRUE(client.wait_for("once more")) << client.last_failure();
  client.type("secret77\r");
  ASSERT_TRUE(client.wait_for("Any Key", 20000)) << client.last_failure();
  ASSERT_TRUE(game_fixture::new_agent(client, "Cleo")) << client.last_failure();
  EXPECT_TRUE(server.wait_output("node 1: Cleo plays (SSH from 127.0.0.1"));
  // A tab parts the name from the password's argon2id hash.
  EXPECT_NE(read_file(dir.file("ACCOUNTS.TXT")).find("Cleo\t$argon2id$"), std::string::npos);
  EXPECT_EQ(server.stop(), 0);
}

}  // namespace
