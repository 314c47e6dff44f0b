// The fuzz targets as ordinary tests: a bounded, repeatable run of random
// mutations of each target's seeds. The sanitizer build turns any bad
// access or undefined behaviour into a failure; a target's own checks abort.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "tests/fuzz/targets.h"

namespace {

using Target = int (*)(const uint8_t*, size_t);

// Pieces that mean something to the readers: line ends, numbers at the
// edges of their types, colour delimiters.
const char* const kTokens[] = {"\r\n", "\n", "\r", " ", "0", "-1", "2147483647", "4294967296",
                               "71582789", "99999999999999999999", "1e309", "-1e309", "nan", "inf",
                               "`", "@", "`bright", " on ", "COM1:", "GR", "Tester ", "Node ", ";"};

std::string mutate(std::string s, std::mt19937& rng) {
  int edits = 1 + static_cast<int>(rng() % 6);
  for (int e = 0; e < edits; ++e) {
    size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 7) {
      case 0:
        if (at < s.size()) s[at] = static_cast<char>(s[at] ^ (1u << (rng() % 8)));
        break;
      case 1:
        if (at < s.size()) s[at] = static_cast<char>(rng());
        break;
      case 2:  // cut a piece out
        if (at < s.size()) s.erase(at, 1 + rng() % 16);
        break;
      case 3:  // a piece of the input again
        if (at < s.size()) s.insert(at, s.substr(at, 1 + rng() % 64));
        break;
      case 4:
        s.insert(at, kTokens[rng() % (sizeof kTokens / sizeof kTokens[0])]);
        break;
      case 5:  // a long run of one byte
        s.insert(at, std::string(1 + rng() % 2000, static_cast<char>(rng())));
        break;
      default:
        s.resize(at);
    }
  }
  return s;
}

void run(Target target, const std::vector<std::string>& seeds, unsigned seed) {
  std::mt19937 rng(seed);
  // Every seed as it stands first: the values that once went wrong.
  for (const std::string& s : seeds) target(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int runs = 0;
  while (runs < 2000 || (runs < 200000 && std::chrono::steady_clock::now() < until)) {
    std::string input = mutate(seeds[rng() % seeds.size()], rng);
    target(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    ++runs;
  }
  EXPECT_GE(runs, 2000);
}

TEST(Fuzz, DropFileReaders) { run(fuzz::drop_file, fuzz::drop_file_seeds(), 1995); }
TEST(Fuzz, ConfigurationReader) { run(fuzz::config, fuzz::config_seeds(), 1021); }
TEST(Fuzz, ColourCodeReader) { run(fuzz::colour_codes, fuzz::colour_seeds(), 437); }

}  // namespace
