#pragma once
// The strict one-pass GDSII record parser. It accepts exactly one record
// grammar (22 record types in fixed places), checks every data type and
// payload length, counts everything against the reader's caps, and keeps
// SREF and AREF elements as raw pending records with the byte offsets they
// came from. STRANS, MAG and ANGLE payloads are kept verbatim, never decoded.
// Every error names the byte offset of the offending record.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qj/qj_io/gds/documents.hpp"
#include "qj/qj_io/gds/library.hpp"

namespace qj_io::gds {

struct PendingGdsReference {
  bool is_array = false;
  std::string target_name;
  std::uint64_t record_byte_offset = 0;
  std::optional<GdsRawStransRecordV1> strans;
  std::optional<GdsRawReal8RecordV1> mag;
  std::optional<GdsRawReal8RecordV1> angle;
  GdsPoint point;                         // SREF
  std::int16_t columns = 0, rows = 0;     // AREF
  std::array<GdsPoint, 3> anchors{};      // AREF, in record order
};

struct GdsParsedModel {
  GdsLibrary library;
  std::vector<std::vector<PendingGdsReference>> pending;  // one list per structure
  std::uint64_t record_count = 0;
  std::uint64_t strans_record_count = 0;
  std::uint64_t mag_record_count = 0;
  std::uint64_t angle_record_count = 0;
  bool non_identity_transform = false;
};

class GdsParser {
 public:
  // Fails with "GDS byte 0: input exceeds 67108864 bytes" for longer input.
  static GdsResult<GdsParser> create(std::string_view input);
  // Consumes the parser.
  GdsResult<GdsParsedModel> parse() &&;

 private:
  explicit GdsParser(std::string_view input) : input_(input) {}
  std::string_view input_;
};

// "GDS byte {offset}: {detail}" as an invalid-input error.
QjError gds_err(std::uint64_t offset, std::string_view detail);

}  // namespace qj_io::gds
