#include "qj/qj_io/eda_artifact_inspect/documents.hpp"

#include <cstring>

#include "base/hash/sha256.hpp"
#include "base/json/number.hpp"

namespace qj_io::eda_artifact_inspect {
namespace {

using Table = quor_base::EnumTable<EdaArtifactInspectFormatV1>;

// Counts the bytes a write would produce without keeping them; once the
// total would pass the limit (or overflow) it stays exceeded.
struct BoundedCountingWriter final : quor_json::Sink {
  std::uint64_t written = 0;
  std::uint64_t limit = 0;
  bool exceeded = false;
  void append(std::string_view bytes) override {
    if (exceeded) return;
    if (bytes.size() > UINT64_MAX - written || written + bytes.size() > limit) {
      exceeded = true;
      return;
    }
    written += bytes.size();
  }
};

// Appends into a string reserved at the final size, so it never grows.
struct ReservedSink final : quor_json::Sink {
  std::string out;
  void append(std::string_view bytes) override { out.append(bytes); }
};

template <class T>
std::string compact(const T& v) {
  return quor_json::to_compact(v);
}

}  // namespace

std::optional<EdaArtifactInspectFormatV1> format_from_cli_name(std::string_view name) {
  for (std::size_t i = 0; i < Table::rows.size(); ++i) {
    if (Table::rows[i].message == name) return static_cast<EdaArtifactInspectFormatV1>(i);
  }
  return std::nullopt;
}

std::string_view format_cli_name(EdaArtifactInspectFormatV1 f) { return quor_base::enum_message(f); }
std::string_view format_json_name(EdaArtifactInspectFormatV1 f) { return quor_base::enum_name(f); }

std::string EdaArtifactInspectError::message() const {
  switch (kind) {
    case EdaArtifactInspectErrorKind::UnsupportedRequestSchema:
      return "unsupported EDA artifact inspect request schema";
    case EdaArtifactInspectErrorKind::EmptyInput:
      return "EDA artifact inspect input is empty";
    case EdaArtifactInspectErrorKind::InputTooLarge:
      return "EDA artifact inspect input exceeds 67108864 bytes";
    case EdaArtifactInspectErrorKind::InputNotUtf8:
      return label + " input is not valid UTF-8";
    case EdaArtifactInspectErrorKind::InspectionFailed:
      return label + " inspection failed: " + detail;
    case EdaArtifactInspectErrorKind::InvalidArtifactContract:
      return "invalid " + label + " artifact contract: " + detail;
    case EdaArtifactInspectErrorKind::Serialization:
      return "EDA artifact inspect serialization failed: " + detail;
    case EdaArtifactInspectErrorKind::CanonicalResultTooLarge:
      return "EDA artifact inspect canonical result exceeds 67108864 bytes";
    case EdaArtifactInspectErrorKind::CountOverflow:
      return "EDA artifact inspect count overflow";
  }
  return detail;
}

quor_json::Result<EdaArtifactInspectResultV1> EdaArtifactInspectResultV1::read_json(quor_base::ByteView bytes) {
  return quor_json::read<EdaArtifactInspectResultV1>(bytes);
}

InspectResult<quor_base::Bytes> canonical_eda_artifact_inspect_result_json_v1(const EdaArtifactInspectResultV1& r) {
  BoundedCountingWriter counter;
  counter.limit = kMaxResultBytes;
  quor_json::write_canonical(r, counter);
  if (counter.exceeded) return std::unexpected(EdaArtifactInspectError::of(EdaArtifactInspectErrorKind::CanonicalResultTooLarge));
  ReservedSink sink;
  try {
    sink.out.reserve(static_cast<std::size_t>(counter.written));
  } catch (const std::bad_alloc&) {
    return std::unexpected(EdaArtifactInspectError::serialization("cannot reserve the result buffer"));
  }
  quor_json::write_canonical(r, sink);
  if (sink.out.size() != counter.written)
    return std::unexpected(EdaArtifactInspectError::serialization("result changed between the counting and writing passes"));
  return std::move(sink.out);
}

std::string summary_json(const EdaArtifactNormalizedSummaryV1& s) { return compact(s); }
std::string diagnostics_json(const std::vector<EdaArtifactInspectDiagnosticV1>& d) { return compact(d); }
std::string provenance_json(const EdaArtifactParserProvenanceV1& p) { return compact(p); }

std::string request_sha256(const EdaArtifactInspectRequestV1& request) {
  // Every byte's element with its separator ("0," to "255,"), at most four
  // characters, copied as one word.
  struct Element {
    char text[4];
    std::uint8_t size;
  };
  static constexpr auto kElements = [] {
    std::array<Element, 256> t{};
    for (int i = 0; i < 256; ++i) {
      Element e{};
      int n = 0;
      if (i >= 100) e.text[n++] = static_cast<char>('0' + i / 100);
      if (i >= 10) e.text[n++] = static_cast<char>('0' + (i / 10) % 10);
      e.text[n++] = static_cast<char>('0' + i % 10);
      e.text[n++] = ',';
      e.size = static_cast<std::uint8_t>(n);
      t[static_cast<std::size_t>(i)] = e;
    }
    return t;
  }();
  quor_base::hash::Sha256Stream sha;
  std::string head = "{\"schema\":";
  quor_json::append_quoted(head, request.schema);
  head += ",\"format\":";
  quor_json::append_quoted(head, format_json_name(request.format));
  head += ",\"input_bytes\":[";
  sha.update(head);
  static constexpr std::size_t kChunk = 1 << 16;
  std::array<char, kChunk + 8> buf;
  std::size_t pos = 0;
  const auto& in = request.input_bytes;
  for (unsigned char c : in) {
    // Flushing before each element keeps the last one in the buffer, so its
    // separator can be dropped.
    if (pos >= kChunk) {
      sha.update(std::string_view(buf.data(), pos));
      pos = 0;
    }
    const Element& e = kElements[c];
    std::memcpy(buf.data() + pos, e.text, 4);
    pos += e.size;
  }
  if (!in.empty()) --pos;
  std::string tail(buf.data(), pos);
  tail += "]}";
  sha.update(tail);
  return sha.finish_hex();
}

}  // namespace qj_io::eda_artifact_inspect
