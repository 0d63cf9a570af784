#pragma once
// Damaged documents for the tests that feed the readers random input: a seed
// document with one to three random byte edits (replace, insert, erase). The
// generator is fixed (xorshift), so every run sees the same documents.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quor_json_test {

class MutatedDocuments {
 public:
  // `alphabet` holds the bytes an edit may put in.
  MutatedDocuments(std::uint64_t seed, std::string_view alphabet) : x_(seed), alphabet_(alphabet) {}

  std::string next(std::span<const std::string> seeds) {
    std::string doc = seeds[step() % seeds.size()];
    int edits = 1 + static_cast<int>(step() % 3);
    for (int e = 0; e < edits && !doc.empty(); ++e) {
      std::size_t at = step() % doc.size();
      char c = alphabet_[step() % alphabet_.size()];
      switch (step() % 3) {
        case 0: doc[at] = c; break;
        case 1: doc.insert(doc.begin() + static_cast<std::ptrdiff_t>(at), c); break;
        default: doc.erase(at, 1); break;
      }
    }
    return doc;
  }

 private:
  std::uint64_t step() {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 7;
    x_ ^= x_ << 17;
    return x_;
  }

  std::uint64_t x_;
  std::string_view alphabet_;
};

}  // namespace quor_json_test
