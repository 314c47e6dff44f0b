/*
 * Turns a typed public key line into one plain text form, and libssh keys into the same form, so
 * that keys can be matched as strings. Parsing checks the type name first, then the base64 text,
 * the type repeated inside the decoded bytes, libssh's own import and last the RSA size. Nothing
 * is kept between calls, and what libssh allocates is freed before each return.
 */
#include "serve/ssh_keys.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace serve {

namespace {

struct KeyType {
  const char* name;
  const char* shown;
};
// The list of types taken: parse_public_key() refuses a name that is not here. The match is exact,
// case included.
const KeyType kTypes[] = {{"ssh-ed25519", "ED25519"},
                          {"ecdsa-sha2-nistp256", "ECDSA-256"},
                          {"ecdsa-sha2-nistp384", "ECDSA-384"},
                          {"ecdsa-sha2-nistp521", "ECDSA-521"},
                          {"ssh-rsa", "RSA"}};

const KeyType* known_type(const std::string& name) {
  for (const KeyType& t : kTypes)
    if (name == t.name) return &t;
  return nullptr;
}

// Collects 6 bits a digit and writes a byte whenever 8 are there: four digits leave 6, 4, 2 and 0
// bits over and give three bytes. Bits left at the end are dropped.
bool base64_decode(const std::string& text, std::vector<std::uint8_t>& out) {
  static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  unsigned bits = 0;
  int have = 0;
  size_t pad = 0;
  for (char c : text) {
    if (c == '=') {
      ++pad;
      continue;
    }
    size_t v = digits.find(c);
    // Blanks and line ends are no digits either, so they fail here, as does a digit after the
    // padding.
    if (v == std::string::npos || pad) return false;
    bits = bits << 6 | static_cast<unsigned>(v);
    have += 6;
    if (have >= 8) {
      have -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> have & 0xFF));
    }
  }
  return pad <= 2;
}

// The SSH wire format's strings, one after the other.
bool next_string(const std::vector<std::uint8_t>& blob, size_t& at, std::vector<std::uint8_t>& s) {
  // at never passes the blob's end, so the subtraction cannot wrap. A length of 11 before
  // "ssh-ed25519" moves at from 0 to 4, then to 15.
  if (blob.size() - at < 4) return false;
  std::uint32_t n = static_cast<std::uint32_t>(blob[at]) << 24 | static_cast<std::uint32_t>(blob[at + 1]) << 16 |
                    static_cast<std::uint32_t>(blob[at + 2]) << 8 | blob[at + 3];
  at += 4;
  if (blob.size() - at < n) return false;
  s.assign(blob.begin() + static_cast<long>(at), blob.begin() + static_cast<long>(at + n));
  at += n;
  return true;
}

// Walks the blob's type, exponent and modulus, and counts the modulus from its highest set bit. 0
// stands for a blob that is cut short or a modulus of zero.
int rsa_bits(const std::vector<std::uint8_t>& blob) {
  size_t at = 0;
  std::vector<std::uint8_t> type, e, n;
  if (!next_string(blob, at, type) || !next_string(blob, at, e) || !next_string(blob, at, n)) return 0;
  size_t i = 0;
  while (i < n.size() && n[i] == 0) ++i;  // an mpint's leading zero
  if (i == n.size()) return 0;
  int bits = static_cast<int>((n.size() - i) * 8);
  // The top byte is not zero here, so the loop ends. 256 bytes starting with 0x80 stay 2048 bits;
  // starting with 0x01 they make 2041.
  for (std::uint8_t top = n[i]; !(top & 0x80); top = static_cast<std::uint8_t>(top << 1)) --bits;
  return bits;
}

}  // namespace

// Sets key only on success and why only on failure. Text after the base64 part is ignored.
bool parse_public_key(const std::string& text, std::string& key, std::string& why) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) {
    why = "no key";
    return false;
  }
  size_t e = text.find_first_of(" \t", b);
  std::string type = text.substr(b, e == std::string::npos ? std::string::npos : e - b);
  const KeyType* t = known_type(type);
  if (!t) {
    why = "\"" + type.substr(0, 40) + "\" is no key type taken here (ssh-ed25519, ecdsa-sha2-nistp256/384/521, ssh-rsa)";
    return false;
  }
  size_t b2 = e == std::string::npos ? std::string::npos : text.find_first_not_of(" \t", e);
  if (b2 == std::string::npos) {
    why = "the key's base64 text is missing";
    return false;
  }
  size_t e2 = text.find_first_of(" \t", b2);
  std::string data = text.substr(b2, e2 == std::string::npos ? std::string::npos : e2 - b2);
  std::vector<std::uint8_t> blob;
  std::vector<std::uint8_t> inner;
  size_t at = 0;
  // The blob names its own type first; a label that differs from it is refused, so the checks
  // chosen by the label fit the key.
  if (!base64_decode(data, blob) || !next_string(blob, at, inner) ||
      std::string(inner.begin(), inner.end()) != type) {
    why = "the key's base64 text is damaged or of another type";
    return false;
  }
  ssh_key k = nullptr;
  // The import is only a test of the key's contents; the result is freed at once.
  if (ssh_pki_import_pubkey_base64(data.c_str(), ssh_key_type_from_name(type.c_str()), &k) != SSH_OK) {
    why = "the key's base64 text is damaged";
    return false;
  }
  ssh_key_free(k);
  if (type == "ssh-rsa") {
    int bits = rsa_bits(blob);
    if (bits < kRsaBitsMin) {
      why = "an RSA key of " + std::to_string(bits) + " bits; " + std::to_string(kRsaBitsMin) + " at the least";
      return false;
    }
  }
  key = type + " " + data;
  return true;
}

// The text is copied before libssh's buffer is freed. A null key gives "".
std::string key_text(ssh_key key) {
  char* b64 = nullptr;
  if (!key || ssh_pki_export_pubkey_base64(key, &b64) != SSH_OK || !b64) return {};
  const char* type = ssh_key_type_to_char(ssh_key_type(key));
  std::string out = std::string(type ? type : "?") + " " + b64;
  ssh_string_free_char(b64);
  return out;
}

std::string sha256_fingerprint(ssh_key key) {
  unsigned char* hash = nullptr;
  size_t len = 0;
  if (!key || ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &len) != SSH_OK) return {};
  char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, len);
  // Freed before text is tested, so that both ways out release the hash.
  ssh_clean_pubkey_hash(&hash);
  if (!text) return {};
  std::string out = text;
  ssh_string_free_char(text);
  return out;
}

// Takes the form parse_public_key() writes, with no comment after it, since all that follows the
// first space goes to the import. Gives "?" when there is no space or the import fails.
std::string key_fingerprint(const std::string& key) {
  size_t sp = key.find(' ');
  if (sp == std::string::npos) return "?";
  std::string type = key.substr(0, sp);
  const KeyType* t = known_type(type);
  ssh_key k = nullptr;
  if (ssh_pki_import_pubkey_base64(key.c_str() + sp + 1, ssh_key_type_from_name(type.c_str()), &k) != SSH_OK)
    return "?";
  std::string out = std::string(t ? t->shown : type.c_str()) + " " + sha256_fingerprint(k);
  ssh_key_free(k);
  return out;
}

}  // namespace serve
