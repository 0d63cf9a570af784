#pragma once
// The Liberty entry of an inspection and the proof that the canonical text
// is faithful: parse, write canonically, re-parse with the same parser,
// re-read the text a second time with an independent line reader that only
// counts groups and reads the library name and units, and record the digests
// that identify the model, the text and that re-read.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "qj/qj_io/liberty_semantics/model.hpp"

namespace qj_io::liberty_semantics {

// What the independent re-read extracts, and what the model says it should.
struct LibertyAggregateInventoryV1 {
  std::string library_name;
  std::string time_unit;
  std::string capacitance_unit;
  std::string leakage_power_unit;
  std::uint64_t cell_count = 0;
  std::uint64_t pin_count = 0;
  std::uint64_t function_count = 0;
  std::uint64_t timing_arc_count = 0;
  std::uint64_t timing_table_count = 0;
  std::uint64_t timing_table_point_count = 0;
  friend bool operator==(const LibertyAggregateInventoryV1&, const LibertyAggregateInventoryV1&) = default;
  void write_json(std::string& out) const;
};

struct LibertySemanticCanonicalVerificationV1 {
  std::string semantic_sha256;
  std::string canonical_liberty_sha256;
  std::string independent_readback_sha256;
  std::uint64_t canonical_byte_length = 0;
  bool independently_verified = false;
  friend bool operator==(const LibertySemanticCanonicalVerificationV1&,
                         const LibertySemanticCanonicalVerificationV1&) = default;
};

struct LibertySemanticRoundTripV1 {
  std::string schema;
  std::string subset_id;
  std::string source_sha256;
  std::string semantic_sha256;
  std::string canonical_liberty_sha256;
  std::uint64_t canonical_byte_length = 0;
  std::string independent_readback_sha256;
  bool independently_verified = false;
  LibertySemanticModelV1 model;
  friend bool operator==(const LibertySemanticRoundTripV1&, const LibertySemanticRoundTripV1&) = default;

  void write_json(std::string& out) const;
  [[nodiscard]] static quor_json::Result<LibertySemanticRoundTripV1> read_json(quor_base::ByteView text);
  // The summary block's reader: the literal null reads as no record.
  [[nodiscard]] static quor_json::Result<std::optional<LibertySemanticRoundTripV1>> read_optional_json(
      quor_base::ByteView text);
};

// The independent re-read of a canonical text. Its Parse errors carry the
// zero-based index of the failing line (0 for the whole-text errors).
[[nodiscard]] LibertyResult<LibertyAggregateInventoryV1> read_canonical_inventory(std::string_view text);
// The inventory the canonical text of a model must give back.
[[nodiscard]] LibertyAggregateInventoryV1 model_inventory(const LibertySemanticModelV1& model);

// Line helpers of the re-read; each fails at the given line index.
[[nodiscard]] LibertyResult<std::string> canonical_group_name(std::string_view line, std::string_view keyword,
                                                              std::uint64_t index);
[[nodiscard]] LibertyResult<std::string> canonical_quoted_attribute(std::string_view line, std::string_view key,
                                                                    std::uint64_t index);
[[nodiscard]] LibertyResult<void> canonical_plain_attribute(std::string_view line, std::uint64_t index);
[[nodiscard]] LibertyResult<std::uint64_t> canonical_decimal_call_len(std::string_view line, std::string_view keyword,
                                                                      std::uint64_t index);

[[nodiscard]] LibertyResult<LibertySemanticCanonicalVerificationV1> verify_liberty_semantic_round_trip_v1(
    const LibertySemanticModelV1& model);
[[nodiscard]] LibertyResult<LibertySemanticRoundTripV1> parse_and_verify_liberty_semantic_subset_v1(
    quor_base::ByteView bytes);

// Counts of a model, each a checked sum; nullopt on an overflow.
struct LibertyModelCounts {
  std::uint64_t cells = 0, pins = 0, functions = 0, timing_arcs = 0, timing_tables = 0, timing_table_points = 0;
};
[[nodiscard]] std::optional<LibertyModelCounts> liberty_model_counts(const LibertySemanticModelV1& model);

}  // namespace qj_io::liberty_semantics

namespace quor_json {
template <>
struct Describe<qj_io::liberty_semantics::LibertyAggregateInventoryV1> {
  using T = qj_io::liberty_semantics::LibertyAggregateInventoryV1;
  static constexpr auto json = record<T>(
      "LibertyAggregateInventoryV1", field<&T::library_name>("library_name"), field<&T::time_unit>("time_unit"),
      field<&T::capacitance_unit>("capacitance_unit"), field<&T::leakage_power_unit>("leakage_power_unit"),
      field<&T::cell_count>("cell_count"), field<&T::pin_count>("pin_count"),
      field<&T::function_count>("function_count"), field<&T::timing_arc_count>("timing_arc_count"),
      field<&T::timing_table_count>("timing_table_count"),
      field<&T::timing_table_point_count>("timing_table_point_count"));
};
template <>
struct Describe<qj_io::liberty_semantics::LibertySemanticRoundTripV1> {
  using T = qj_io::liberty_semantics::LibertySemanticRoundTripV1;
  static constexpr auto json =
      record<T>("LibertySemanticRoundTripV1", field<&T::schema>("schema"), field<&T::subset_id>("subset_id"),
                field<&T::source_sha256>("source_sha256"), field<&T::semantic_sha256>("semantic_sha256"),
                field<&T::canonical_liberty_sha256>("canonical_liberty_sha256"),
                field<&T::canonical_byte_length>("canonical_byte_length"),
                field<&T::independent_readback_sha256>("independent_readback_sha256"),
                field<&T::independently_verified>("independently_verified"), field<&T::model>("model"));
};
}  // namespace quor_json
