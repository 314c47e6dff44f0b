// Fuzz targets of the door kit's readers of outside input: the drop files a
// BBS writes, the configuration file a sysop writes, and the colour codes in
// every text the door prints. Each takes any bytes, must neither crash nor
// hang nor reach undefined behaviour, and checks what its reader promises.
// They run two ways: under libFuzzer (scripts/fuzz.sh, built with clang),
// and as a bounded mutation run in the ordinary test suite (mutation_test).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// The first byte chooses the drop file's kind, the rest is its contents.
int drop_file(const uint8_t* data, size_t size);
// The bytes are the text of a configuration file.
int config(const uint8_t* data, size_t size);
// The bytes are a text with colour codes.
int colour_codes(const uint8_t* data, size_t size);

// Inputs each target starts from: well-formed ones, and the values that
// once reached undefined behaviour (time left beyond an int of seconds, a
// float past the range of int).
std::vector<std::string> drop_file_seeds();
std::vector<std::string> config_seeds();
std::vector<std::string> colour_seeds();

}  // namespace fuzz
