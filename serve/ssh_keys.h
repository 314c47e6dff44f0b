// The OpenSSH public keys an account may log in with: ED25519, ECDSA
// (nistp256, nistp384, nistp521) and RSA of 2048 bits or more, written as
// OpenSSH writes them, "TYPE BASE64 [COMMENT]". A key is kept and compared
// as "TYPE BASE64"; it is shown by its type and SHA256 fingerprint.
#pragma once

#include <string>

#include <libssh/libssh.h>

namespace serve {

inline constexpr int kRsaBitsMin = 2048;

// A key line's key as "TYPE BASE64"; false with why set when it is no key
// of an allowed type and size.
bool parse_public_key(const std::string& text, std::string& key, std::string& why);
// A libssh key as "TYPE BASE64"; "" when it cannot be written.
std::string key_text(ssh_key key);
// "ED25519 SHA256:..." (the type and OpenSSH's fingerprint) of a key text.
std::string key_fingerprint(const std::string& key);
// The fingerprint alone ("SHA256:...") of a libssh key; "" on failure.
std::string sha256_fingerprint(ssh_key key);

}  // namespace serve
