#pragma once
// The second, independent reader of canonical LEF text. It shares no code
// with the subset parser: its own line splitting, tokens and block stack
// turn the text into a flat list of events, which the round trip compares
// with the events the model demands.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qj/qj_io/lef_semantics/model.hpp"

namespace qj_io::lef_semantics {

struct CanonicalRecord {
  std::vector<std::string> scope;
  std::string kind;
  std::vector<std::string> values;
  friend bool operator==(const CanonicalRecord&, const CanonicalRecord&) = default;
};

struct ReadFrame {
  std::optional<std::string> name;
  std::string_view kind;
  std::uint64_t port_count = 0;
};

CanonicalRecord record(std::span<const std::string> scope, std::string_view kind, std::vector<std::string> values);
ReadFrame named_read_frame(std::string_view kind, std::string_view name);
void extend_read_scope(std::vector<std::string>& scope, const ReadFrame& frame);
void geometry_records(std::vector<CanonicalRecord>& records, std::span<const std::string> scope,
                      const std::vector<LefLayerGeometryV1>& geometries);

std::vector<CanonicalRecord> expected_canonical_records(const LefSemanticModelV1& model);
LefResult<std::vector<CanonicalRecord>> read_canonical_records(quor_base::ByteView text);

}  // namespace qj_io::lef_semantics

namespace quor_json {
template <>
struct Describe<qj_io::lef_semantics::CanonicalRecord> {
  using T = qj_io::lef_semantics::CanonicalRecord;
  static constexpr auto json =
      record<T>("CanonicalRecord", field<&T::scope>("scope"), field<&T::kind>("kind"), field<&T::values>("values"));
};
}  // namespace quor_json
