#include "base/json/writer.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "base/io/io.hpp"
#include "base/json/number.hpp"
#include "base/num/checked.hpp"

namespace quor_json {

FdSink::~FdSink() = default;

void FdSink::append(std::string_view bytes) {
  if (errno_ != 0) return;
  buf_.append(bytes);
  if (buf_.size() >= kBufferBytes) {
    auto r = quor_base::io::write_all(fd_, buf_);
    buf_.clear();
    if (!r) errno_ = r.error().code == 0 ? EIO : r.error().code;
  }
}

std::expected<void, quor_base::OsError> FdSink::flush() {
  if (errno_ == 0 && !buf_.empty()) {
    auto r = quor_base::io::write_all(fd_, buf_);
    buf_.clear();
    if (!r) errno_ = r.error().code == 0 ? EIO : r.error().code;
  }
  if (errno_ != 0) return std::unexpected(quor_base::OsError{errno_});
  return {};
}

void ComparingSink::append(std::string_view bytes) {
  if (mismatch_) return;
  if (bytes.size() > expected_.size() - pos_ ||
      std::memcmp(bytes.data(), expected_.data() + pos_, bytes.size()) != 0) {
    mismatch_ = true;
    return;
  }
  pos_ += bytes.size();
}

namespace {

// 0 = copy; otherwise the short escape letter, or 'u' for \u00xx.
constexpr auto kEscape = [] {
  struct Table {
    char v[256];
  } t{};
  for (int c = 0; c < 0x20; ++c) t.v[c] = 'u';
  t.v['\b'] = 'b';
  t.v['\t'] = 't';
  t.v['\n'] = 'n';
  t.v['\f'] = 'f';
  t.v['\r'] = 'r';
  t.v['"'] = '"';
  t.v['\\'] = '\\';
  return t;
}();

}  // namespace

void append_quoted(std::string& out, std::string_view s) {
  out += '"';
  const char* p = s.data();
  const char* end = p + s.size();
  const char* run = p;
  for (; p < end; ++p) {
    char e = kEscape.v[static_cast<unsigned char>(*p)];
    if (e == 0) continue;
    out.append(run, p);
    if (e == 'u') {
      static constexpr char kHex[] = "0123456789abcdef";
      unsigned char c = static_cast<unsigned char>(*p);
      char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      out.append(esc, 6);
    } else {
      char esc[2] = {'\\', e};
      out.append(esc, 2);
    }
    run = p + 1;
  }
  out.append(run, end);
  out += '"';
}

Writer::Writer(Sink& sink, Layout layout)
    : sink_(sink), layout_(layout), own_(sink.direct() == nullptr), out_(own_ ? buf_ : *sink.direct()) {}

Writer::~Writer() { flush(); }

void Writer::flush() {
  if (own_ && !buf_.empty()) {
    sink_.append(buf_);
    buf_.clear();
  }
}

void Writer::newline_indent(std::uint32_t depth) {
  out_ += '\n';
  out_.append(static_cast<std::size_t>(depth) * 2, ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (need_comma_) out_ += ',';
  if (layout_ == Layout::Indented && depth_ > 0) newline_indent(depth_);
}

void Writer::open(char c) {
  before_value();
  out_ += c;
  ++depth_;
  need_comma_ = false;
}

void Writer::close(char c) {
  if (depth_ > 0) --depth_;
  // need_comma_ is set once a container holds a value: empty ones stay inline.
  if (layout_ == Layout::Indented && need_comma_) newline_indent(depth_);
  out_ += c;
  need_comma_ = true;
  maybe_flush();
}

void Writer::key(std::string_view k) {
  before_value();
  append_quoted(out_, k);
  if (layout_ == Layout::Indented) {
    out_ += ": ";
  } else {
    out_ += ':';
  }
  after_key_ = true;
}

void Writer::raw(std::string_view json_text) {
  before_value();
  out_.append(json_text);
  need_comma_ = true;
  maybe_flush();
}

void Writer::u64(std::uint64_t v) {
  before_value();
  append_u64(out_, v);
  need_comma_ = true;
  maybe_flush();
}

void Writer::i64(std::int64_t v) {
  before_value();
  append_i64(out_, v);
  need_comma_ = true;
  maybe_flush();
}

void Writer::i128(__int128 v) { raw(quor_base::num::to_decimal(v)); }
void Writer::u128(unsigned __int128 v) { raw(quor_base::num::to_decimal(v)); }

void Writer::f64(double v) {
  before_value();
  append_double(out_, v, FloatStyle::Json);
  need_comma_ = true;
  maybe_flush();
}

void Writer::string(std::string_view s) {
  before_value();
  append_quoted(out_, s);
  need_comma_ = true;
  maybe_flush();
}

}  // namespace quor_json
