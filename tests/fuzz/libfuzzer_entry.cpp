// libFuzzer's entry for one target, chosen when the target is built
// (XYBOR_FUZZ_TARGET names the function of targets.h).
#include "tests/fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::XYBOR_FUZZ_TARGET(data, size);
}
