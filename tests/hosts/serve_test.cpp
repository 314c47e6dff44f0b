// `xybor serve` on two hosts of one game directory behind HAProxy: callers
// through the proxy land on both hosts and never on one node, the servers
// see the caller's own address from the PROXY header (version 2 from one
// host's entry, version 1 from the other's), failed logins of one caller
// address are counted across both servers, and a PROXY header from an
// address the servers do not name as a proxy is refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "serve/accounts.h"
#include "tests/fixture/game_dir.h"
#include "tests/hosts/bed.h"

namespace {

hosts::Bed* bed = nullptr;

const std::string kProxy = "10.231.0.13", kCaller = "10.231.0.14";
const std::string kHost1 = "10.231.0.11", kHost2 = "10.231.0.12";

class HostsServe : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { bed = new hosts::Bed(4); }
  static void TearDownTestSuite() {
    delete bed;
    bed = nullptr;
  }
  void SetUp() override {
    HOSTS_NEED_BED(bed);
    if (access("/usr/sbin/haproxy", X_OK) != 0) GTEST_SKIP() << "haproxy missing (Debian package haproxy)";
    ASSERT_TRUE(dir.ok()) << dir.error();
    std::string hash = serve::hash_password("secret1");
    dir.write("ACCOUNTS.TXT", "Anna\t" + hash + "\t-\nBert\t" + hash + "\t-\nCora\t" + hash + "\t-\n");
    dir.config({"ServeAddress 0.0.0.0", "TelnetPort 2323", "SSHPort Off", "WebPort Off", "ServeNodes 4",
                "ServeProxyAddresses " + kProxy});
    ASSERT_EQ(bed->run("h1", {"cp", "-a", dir.path(), shared("h1")}), 0);
    ASSERT_EQ(bed->run("h1", {"chmod", "600", shared("h1") + "/ACCOUNTS.TXT"}), 0);
    for (int h = 1; h <= 2; ++h) {
      std::string host = "h" + std::to_string(h);
      servers.push_back(std::make_unique<hosts::Job>(*bed, host, std::vector<std::string>{XYBOR_PROGRAM, "serve", shared(host)}));
    }
    std::string cfg = dir.path() + "/haproxy.cfg";
    std::ofstream(cfg) << "global\n  maxconn 64\ndefaults\n  mode tcp\n  timeout connect 5s\n"
                          "  timeout client 5m\n  timeout server 5m\n"
                          "frontend callers\n  bind " + kProxy + ":2300\n  default_backend servers\n"
                          "backend servers\n  balance roundrobin\n"
                          "  server host1 " + kHost1 + ":2323 send-proxy-v2\n"
                          "  server host2 " + kHost2 + ":2323 send-proxy\n";
    for (int i = 0; i < 600 && !(listening(*servers[0]) && listening(*servers[1])); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(listening(*servers[0]) && listening(*servers[1])) << servers[0]->output() << servers[1]->output();
    proxy = std::make_unique<hosts::Job>(*bed, "h3", std::vector<std::string>{"/usr/sbin/haproxy", "-db", "-f", cfg});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  void TearDown() override {
    for (auto& s : servers) {
      bed->run("h1", {"pkill", "-TERM", "-f", "serve " + shared("h1")});
      bed->run("h2", {"pkill", "-TERM", "-f", "serve " + shared("h2")});
      s->wait(20);
    }
    if (proxy) proxy->wait(0);
  }
  static bool listening(const hosts::Job& server) { return server.output().find("2323") != std::string::npos; }
  std::string shared(const std::string& host) const {
    return bed->mount(host) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  // A caller on the caller's host: through the proxy unless `to` names a server.
  std::unique_ptr<hosts::Job> call(const std::string& name, const std::string& password, int hold_s,
                                   const std::string& to = kProxy, const std::string& port = "2300",
                                   const std::string& first = "") {
    std::vector<std::string> args{"python3", TELNET_CALLER, to, port, name, password, std::to_string(hold_s)};
    if (!first.empty()) args.push_back(first);
    return std::make_unique<hosts::Job>(*bed, "h4", args);
  }
  static std::string answer(hosts::Job& j) {
    std::smatch m;
    std::string out = j.output();
    return std::regex_search(out, m, std::regex("ANSWER (\\w+) (\\d+)")) ? m[1].str() : "none: " + out;
  }
  static long answer_ms(hosts::Job& j) {
    std::smatch m;
    std::string out = j.output();
    return std::regex_search(out, m, std::regex("ANSWER \\w+ (\\d+)")) ? std::atol(m[1].str().c_str()) : -1;
  }
  // The nodes the server's log lines hand out to callers from `address`.
  static std::set<int> nodes_of(const hosts::Job& server, const std::string& who) {
    std::set<int> nodes;
    std::string out = server.output();
    std::regex line("node (\\d+): " + who + " plays \\(telnet from " + kCaller + " through " + kProxy);
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
      nodes.insert(std::atoi((*it)[1].str().c_str()));
    return nodes;
  }

  game_fixture::GameDir dir;
  std::vector<std::unique_ptr<hosts::Job>> servers;
  std::unique_ptr<hosts::Job> proxy;
};

TEST_F(HostsServe, CallersThroughTheProxyLandOnBothHostsOnNodesOfTheirOwn) {
  auto anna = call("Anna", "secret1", 8);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  auto bert = call("Bert", "secret1", 6);
  EXPECT_EQ(anna->wait(60), 0);
  EXPECT_EQ(bert->wait(60), 0);
  EXPECT_EQ(answer(*anna), "in") << anna->output();
  EXPECT_EQ(answer(*bert), "in") << bert->output();
  // Round robin: Anna on the first host (v2 header), Bert on the second (v1).
  std::set<int> a = nodes_of(*servers[0], "Anna"), b = nodes_of(*servers[1], "Bert");
  ASSERT_EQ(a.size(), 1u) << servers[0]->output();
  ASSERT_EQ(b.size(), 1u) << servers[1]->output();
  EXPECT_NE(*a.begin(), *b.begin()) << "one node given out by both hosts";
}

TEST_F(HostsServe, FailedLoginsOfOneAddressCountOnBothHosts) {
  // Seven failures, all on the first host, straight to it: the next check
  // of the address waits 4 s from the last.
  for (int i = 0; i < 7; ++i) {
    auto j = call("Cora", "wrong" + std::to_string(i), 0, kHost1, "2323");
    EXPECT_EQ(j->wait(60), 0);
    EXPECT_EQ(answer(*j), "wrong") << j->output();
  }
  // The second host makes the same address wait before it checks, even
  // the right password: the first host's failures count there too.
  auto j = call("Cora", "secret1", 0, kHost2, "2323");
  EXPECT_EQ(j->wait(60), 0);
  EXPECT_EQ(answer(*j), "in") << j->output();
  EXPECT_GE(answer_ms(*j), 1500) << "the check was not held back\n" << j->output();
}

TEST_F(HostsServe, APROXYHeaderFromAnAddressNotNamedIsRefused) {
  auto forged = call("Anna", "secret1", 0, kHost1, "2323", "PROXY TCP4 192.0.2.7 10.231.0.11 4000 2323\\r\\n");
  EXPECT_EQ(forged->wait(60), 0);
  EXPECT_EQ(forged->output().find("ANSWER in"), std::string::npos) << forged->output();
  // A line from the proxy's own address without a header is refused too.
  auto bare = std::make_unique<hosts::Job>(
      *bed, "h3", std::vector<std::string>{"python3", TELNET_CALLER, kHost2, "2323", "Anna", "secret1", "0"});
  EXPECT_EQ(bare->wait(60), 0);
  EXPECT_EQ(bare->output().find("ANSWER in"), std::string::npos) << bare->output();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_NE(servers[0]->output().find("a PROXY header from an address ServeProxyAddresses does not name"),
            std::string::npos)
      << servers[0]->output();
  EXPECT_NE(servers[1]->output().find("a proxy of ServeProxyAddresses"), std::string::npos) << servers[1]->output();
}

}  // namespace
