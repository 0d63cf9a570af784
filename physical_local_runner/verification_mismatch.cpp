#include "physical_local_runner/verification_mismatch.hpp"

#include <string_view>

namespace quor_physical_local_runner {

namespace {

using quor_json::Value;
using Reason = VerificationMismatchReasonV0;

VerificationFirstMismatchV0 report(Reason r, const std::string& path, Value expected, Value actual) {
  return {r, path, std::move(expected), std::move(actual)};
}

}  // namespace

std::optional<VerificationFirstMismatchV0> first_json_mismatch(const std::string& path, const Value& expected,
                                                               const Value& actual) {
  const auto* ea = expected.as_array();
  const auto* aa = actual.as_array();
  if (ea != nullptr && aa != nullptr) {
    if (ea->size() != aa->size()) {
      return report(Reason::ArrayLengthMismatch, path, Value::u64(ea->size()), Value::u64(aa->size()));
    }
    for (std::size_t i = 0; i < ea->size(); ++i) {
      if (auto m = first_json_mismatch(path + "[" + std::to_string(i) + "]", (*ea)[i], (*aa)[i])) return m;
    }
    return std::nullopt;
  }
  const auto* eo = expected.as_object();
  const auto* ao = actual.as_object();
  if (eo != nullptr && ao != nullptr) {
    // Both member lists are sorted by key: merge them.
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < eo->size() || j < ao->size()) {
      const bool take_e = j == ao->size() || (i < eo->size() && (*eo)[i].first < (*ao)[j].first);
      const bool take_a = i == eo->size() || (j < ao->size() && (*ao)[j].first < (*eo)[i].first);
      if (take_e) {
        return report(Reason::MissingField, path + "." + (*eo)[i].first, (*eo)[i].second, Value());
      }
      if (take_a) {
        return report(Reason::UnexpectedField, path + "." + (*ao)[j].first, Value(), (*ao)[j].second);
      }
      if (auto m = first_json_mismatch(path + "." + (*eo)[i].first, (*eo)[i].second, (*ao)[j].second)) return m;
      ++i;
      ++j;
    }
    return std::nullopt;
  }
  if (expected == actual) return std::nullopt;
  return report(Reason::ValueMismatch, path, expected, actual);
}

std::string verification_identity_sha256(std::string_view verifier_id, std::string_view version,
                                         std::string_view requested_input_sha256,
                                         std::string_view claimed_outcome_sha256,
                                         std::string_view canonical_outcome_sha256) {
  quor_json::HashSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    w.begin_array();
    for (std::string_view s : {verifier_id, version, requested_input_sha256, claimed_outcome_sha256,
                               canonical_outcome_sha256}) {
      w.string(s);
    }
    w.end_array();
    w.flush();
  }
  return sink.finish_hex();
}

}  // namespace quor_physical_local_runner
