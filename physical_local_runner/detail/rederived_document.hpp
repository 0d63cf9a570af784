#pragma once
// Documents that are their own derivation: a document is valid exactly when
// deriving it again from its requested input gives the same document, and
// its canonical bytes are written only then.
#include <expected>
#include <string>
#include <utility>

#include "base/json/json.hpp"

namespace quor_physical_local_runner::detail {

template <class Doc>
using DerivationError = typename decltype(Doc::derive(std::declval<const Doc&>().requested_input))::error_type;

template <class Doc>
[[nodiscard]] std::expected<void, DerivationError<Doc>> validate_by_rederivation(const Doc& doc) {
  auto derived = Doc::derive(doc.requested_input);
  if (!derived) return std::unexpected(derived.error());
  if (!(*derived == doc)) return std::unexpected(DerivationError<Doc>::NonCanonicalMaterialization);
  return {};
}

template <class Doc>
[[nodiscard]] std::expected<std::string, DerivationError<Doc>> validated_compact_bytes(const Doc& doc) {
  auto ok = doc.validate();
  if (!ok) return std::unexpected(ok.error());
  return quor_json::to_compact(doc);
}

}  // namespace quor_physical_local_runner::detail
