#pragma once
// What the route stage executors share: the byte checks that run before any
// input is read (sizes, the bundle, every digest), the strict canonical
// decoding of one input document, and the output record.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/bytes.hpp"
#include "eda_artifacts/logic_netlist.hpp"
#include "engine_contracts/job.hpp"
#include "physical_runner_bridge/stage_operation.hpp"

namespace quor_physical_runner_bridge::detail {

// Which byte check refused an input; the position for the per-input checks.
enum class InputCheck : std::uint8_t { Size, BundleSize, Digest };
struct InputRefusal {
  InputCheck check;
  std::size_t position = 0;
};

// In this order: every input holds 1 to `limits[i]` bytes; the sizes add up
// to at most `bundle_limit` (0: no bundle bound); every input's SHA-256 is
// its reference's, all of them before any input is decoded.
[[nodiscard]] std::expected<void, InputRefusal> check_input_bytes(
    std::span<const quor_base::ByteView> inputs, std::span<const std::uint64_t> limits, std::uint64_t bundle_limit,
    std::span<const quor_engine_contracts::EngineArtifactRefV1* const> refs);

// Which step of decoding refused an input document.
enum class DecodeStep : std::uint8_t { Malformed, Document, Noncanonical };
template <class E>
struct DecodeFailure {
  DecodeStep step;
  std::optional<E> error;  // Document: the document's own failure
};

template <class Doc>
using DocumentErrorOf = typename decltype(std::declval<const Doc&>().validate())::error_type;

// Reads the document strictly, runs `check` on it (its own validation or a
// cross-check against documents read before), and requires the input bytes
// to be exactly its canonical bytes.
template <class Doc, class Check>
auto decode_checked(quor_base::ByteView bytes, Check&& check)
    -> std::expected<Doc, DecodeFailure<typename decltype(std::declval<const Doc&>().canonical_json_bytes())::error_type>> {
  using E = typename decltype(std::declval<const Doc&>().canonical_json_bytes())::error_type;
  auto doc = Doc::read_json(bytes);
  if (!doc) return std::unexpected(DecodeFailure<E>{DecodeStep::Malformed, std::nullopt});
  if (auto ok = check(*doc); !ok) {
    return std::unexpected(DecodeFailure<E>{DecodeStep::Document, std::move(ok.error())});
  }
  auto canonical = doc->canonical_json_bytes();
  if (!canonical) return std::unexpected(DecodeFailure<E>{DecodeStep::Document, std::move(canonical.error())});
  if (*canonical != bytes) return std::unexpected(DecodeFailure<E>{DecodeStep::Noncanonical, std::nullopt});
  return std::move(*doc);
}

template <class Doc>
std::expected<Doc, DecodeFailure<DocumentErrorOf<Doc>>> decode_canonical(quor_base::ByteView bytes) {
  return decode_checked<Doc>(bytes, [](const Doc& doc) { return doc.validate(); });
}

// The logic netlist has no canonical writer of its own: it is validated, and
// its compact form must equal the input bytes.
[[nodiscard]] std::expected<quor_eda_artifacts::LogicNetlist, DecodeFailure<quor_eda_artifacts::LogicNetlistError>>
decode_logic_netlist(quor_base::ByteView bytes);

// A stage's failure with its payload (empty for the kinds that carry none).
template <class Error>
std::unexpected<Error> stage_fail(typename Error::Kind kind, typename Error::Cause cause = {}) {
  return std::unexpected(Error{kind, {}, std::move(cause)});
}

// A decoding failure as the stage's kind: MalformedInput, the input's own
// kind, or NoncanonicalInput.
template <class Error, class E>
std::unexpected<Error> decode_fail(DecodeFailure<E> f, typename Error::Kind document_kind) {
  switch (f.step) {
    case DecodeStep::Malformed:
      return stage_fail<Error>(Error::Kind::MalformedInput);
    case DecodeStep::Document:
      return stage_fail<Error>(document_kind, std::move(*f.error));
    case DecodeStep::Noncanonical:
      break;
  }
  return stage_fail<Error>(Error::Kind::NoncanonicalInput);
}

// The code words of the kinds that follow the validation kinds.
enum class StageKindWord : std::uint8_t {
  InputSize,
  InputBundleSize,
  InputDigest,
  MalformedInput,
  NoncanonicalInput,
  QualificationInput,
  ProcessTargetInput,
  LogicNetlistInput,
  RouteDemandTrackGraphInput,
  LayoutInput,
  NetDemandCommodityGraphInput,
  NetTerminalAnchorGraphInput,
  ProblemInput,
  Projection,
  OutputTooLarge,
};
[[nodiscard]] std::string_view code_word(StageKindWord word);

// The four fixed texts of a stage's output.
struct OutputTexts {
  std::string_view artifact_id;
  std::string_view role;
  std::string_view artifact_schema;
  std::string_view numeric_policy_id;
};

[[nodiscard]] PhysicalBridgeOutputV0 make_output(std::string bytes, const OutputTexts& texts);

}  // namespace quor_physical_runner_bridge::detail
