#pragma once
// The content identity of the physical documents: SHA-256 of their
// canonical bytes.
#include <string>

#include "base/bytes.hpp"
#include "base/hash/sha256.hpp"

namespace quor_eda_artifacts {

// SHA-256 of the bytes as 64 lowercase hexadecimal digits; never fails.
inline std::string hash_bytes(quor_base::ByteView bytes) { return quor_base::hash::sha256_hex(bytes); }

}  // namespace quor_eda_artifacts
