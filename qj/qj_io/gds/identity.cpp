#include "qj/qj_io/gds/identity.hpp"

#include "base/hash/sha256.hpp"

namespace qj_io::gds {
namespace {

// Buffers small fields so the digest sees pieces of a few KiB.
class Preimage {
 public:
  void tag(std::string_view t) { bytes(t.data(), t.size()); }
  void u8(std::uint8_t v) { put(static_cast<char>(v)); }
  void u16(std::uint16_t v) { be(v, 2); }
  void u32(std::uint32_t v) { be(v, 4); }
  void i32(std::int32_t v) { be(static_cast<std::uint32_t>(v), 4); }
  void u64(std::uint64_t v) { be(v, 8); }
  void text(std::string_view t) {
    u64(t.size());
    bytes(t.data(), t.size());
  }
  void raw(const std::uint8_t* p, std::size_t n) { bytes(reinterpret_cast<const char*>(p), n); }
  std::string finish() {
    flush();
    return stream_.finish_hex();
  }

 private:
  static constexpr std::size_t kChunk = 8192;
  void be(std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) put(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void put(char c) {
    if (buf_.size() >= kChunk) flush();
    buf_.push_back(c);
  }
  void bytes(const char* p, std::size_t n) {
    if (n >= kChunk) {
      flush();
      stream_.update(std::string_view(p, n));
      return;
    }
    if (buf_.size() + n > kChunk) flush();
    buf_.append(p, n);
  }
  void flush() {
    if (!buf_.empty()) stream_.update(buf_);
    buf_.clear();
  }
  quor_base::hash::Sha256Stream stream_;
  std::string buf_;
};

}  // namespace

std::string gds_hierarchy_sha256_v1(const GdsHierarchyReferencesV1& doc) {
  Preimage p;
  p.tag("gds.hierarchy-references.v1");
  p.u64(doc.structures.size());
  for (const auto& s : doc.structures) {
    p.text(s.name);
    p.u64(s.references.size());
    for (const auto& r : s.references) {
      p.u32(r.target_structure_index);
      p.i32(r.translation_x_db);
      p.i32(r.translation_y_db);
      p.u64(r.record_byte_offset);
    }
  }
  return p.finish();
}

std::string gds_reference_inventory_sha256_v1(const GdsReferenceInventoryV1& doc) {
  Preimage p;
  p.tag("gds.reference-inventory.v1");
  p.u64(doc.structures.size());
  for (const auto& s : doc.structures) {
    p.text(s.name);
    p.u64(s.references.size());
    for (const auto& e : s.references) {
      if (const auto* sref = std::get_if<GdsSrefInventoryEntryV1>(&e)) {
        p.u8(0);
        p.u32(sref->target_structure_index);
        p.i32(sref->translation_x_db);
        p.i32(sref->translation_y_db);
        p.u64(sref->record_byte_offset);
      } else {
        const auto& aref = std::get<GdsArefInventoryEntryV1>(e);
        p.u8(1);
        p.u32(aref.target_structure_index);
        p.u16(aref.columns);
        p.u16(aref.rows);
        for (const auto& a : aref.anchors) {
          p.i32(a.x_db);
          p.i32(a.y_db);
        }
        p.u64(aref.record_byte_offset);
      }
    }
  }
  return p.finish();
}

std::string gds_reference_transform_inventory_sha256_v1(const GdsReferenceTransformInventoryV1& doc) {
  Preimage p;
  p.tag("tessavirn.gds.reference-transform-inventory.sha256.v1");
  p.u8(0);
  p.tag("gds.reference-transform-inventory.v1");
  p.u64(doc.structures.size());
  for (const auto& s : doc.structures) {
    p.text(s.name);
    p.u64(s.references.size());
    for (const auto& e : s.references) {
      TransformFields f = fields_of(e);
      p.u8(static_cast<std::uint8_t>(e.index()));
      p.u64(f.reference_record_byte_offset);
      if (*f.strans) {
        p.u8(1);
        p.u64((*f.strans)->record_byte_offset);
        p.raw((*f.strans)->raw_payload_be.data(), 2);
      } else {
        p.u8(0);
      }
      for (const auto* rec : {f.mag, f.angle}) {
        if (*rec) {
          p.u8(1);
          p.u64((*rec)->record_byte_offset);
          p.raw((*rec)->raw_payload_be.data(), 8);
        } else {
          p.u8(0);
        }
      }
    }
  }
  return p.finish();
}

}  // namespace qj_io::gds
