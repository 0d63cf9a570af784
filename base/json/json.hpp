#pragma once
// The suite's one JSON library: strict typed reading with exact messages and
// positions, canonical and indented writing, and content identity.
//
//   namespace json = quor_json;
//   template <> struct quor_json::Describe<Job> {
//     static constexpr auto json = record<Job>("Job", field<&Job::id>("id"), ...);
//   };
//   auto job = json::read<Job>(bytes);          // Result<Job>
//   std::string bytes = json::to_compact(job);  // canonical bytes
#include <string>
#include <variant>

#include "base/bytes.hpp"
#include "base/hash/sha256.hpp"
#include "base/json/detail/codec.hpp"
#include "base/json/detail/read_whole.hpp"
#include "base/json/detail/record.hpp"
#include "base/json/detail/text_source.hpp"
#include "base/json/detail/tree_codec.hpp"
#include "base/json/detail/tree_source.hpp"
#include "base/json/detail/union.hpp"
#include "base/json/detail/wide.hpp"
#include "base/json/error.hpp"
#include "base/json/value.hpp"
#include "base/json/number.hpp"
#include "base/json/writer.hpp"

namespace quor_json {

using quor_base::ByteView;

// Reads exactly one value of type T from the whole input: whitespace around
// it is allowed, anything else after it is "trailing characters".
template <class T>
Result<T> read(ByteView text) {
  return detail::read_whole<T, detail::TextSource>(text);
}

// Reads T from a Value tree (no positions; too-long arrays name their length).
template <class T>
Result<T> read_value(const Value& v) {
  return detail::read_whole<T, detail::ValueSource>(v);
}

// Reads T from buffered content (document order, duplicates kept).
template <class T>
Result<T> read_content(const Content& c) {
  return detail::read_whole<T, detail::ContentSource>(c);
}

// The sorted-key tree of a typed value; non-finite doubles become null.
template <class T>
Value to_value(const T& v) {
  detail::ValueBuilder b;
  Codec<T>::write(b, v);
  return std::move(b.result);
}

// Writes a typed value (or a Value) as one value of a document built with
// the event writer.
template <class T>
void write(Writer& w, const T& v) {
  Codec<T>::write(w, v);
}

// Compact canonical form: no whitespace, declaration order, no final LF.
template <class T>
void write_canonical(const T& v, Sink& sink) {
  Writer w(sink, Layout::Compact);
  Codec<T>::write(w, v);
  w.flush();
}

template <class T>
std::string to_compact(const T& v) {
  StringSink sink;
  sink.out.reserve(128);
  write_canonical(v, sink);
  return std::move(sink.out);
}

// Two-space indented form, no final LF (callers add exactly one).
template <class T>
std::string to_indented(const T& v) {
  StringSink sink;
  {
    Writer w(sink, Layout::Indented);
    Codec<T>::write(w, v);
  }
  return std::move(sink.out);
}

// SHA-256 of the canonical bytes, 64 lowercase hex digits; hashed while
// writing, without a buffer of the whole document.
template <class T>
std::string content_sha256(const T& v) {
  HashSink sink;
  write_canonical(v, sink);
  return sink.finish_hex();
}

// The input was valid but not in canonical form.
enum class NotCanonical {};

// Reads strictly, then requires that the input is exactly the canonical
// bytes of what was read.
template <class T>
std::expected<T, std::variant<ReadError, NotCanonical>> read_exact(ByteView text) {
  auto r = read<T>(text);
  if (!r) return std::unexpected(std::move(r.error()));
  ComparingSink cmp(text);
  write_canonical(*r, cmp);
  if (!cmp.equal()) return std::unexpected(NotCanonical{});
  return std::move(*r);
}

}  // namespace quor_json
