#include "base/json/writer.hpp"

#include <cerrno>
#include <charconv>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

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

Writer::Writer(Sink& sink, Layout layout) : sink_(sink), layout_(layout), target_(sink.direct()), buf_(nullptr) {
  if (target_ != nullptr) {
    pos_ = target_->size();
    grow_target(pos_ + kChunk);
  } else {
    buf_ = new char[kChunk];
    cap_ = kChunk;
  }
}

Writer::~Writer() {
  flush();
  if (target_ == nullptr) delete[] buf_;
}

void Writer::grow_target(std::size_t at_least) {
  std::size_t cap = std::max(at_least, target_->capacity());
  // The bytes past pos_ are scratch space: they are overwritten before
  // anything reads them, and flush() cuts the string back to pos_. Cutting
  // first means a reallocation copies only the written bytes.
  target_->resize(pos_);
  target_->resize_and_overwrite(cap, [](char*, std::size_t n) { return n; });
  buf_ = target_->data();
  cap_ = cap;
}

void Writer::spill() {
  if (target_ != nullptr) {
    grow_target(cap_ * 2);
    return;
  }
  if (pos_ > 0) sink_.append(std::string_view(buf_, pos_));
  pos_ = 0;
}

void Writer::flush() {
  if (target_ != nullptr) {
    if (cap_ != pos_) {
      target_->resize(pos_);
      buf_ = target_->data();
      cap_ = pos_;
    }
    return;
  }
  if (pos_ > 0) sink_.append(std::string_view(buf_, pos_));
  pos_ = 0;
}

void Writer::bytes_slow(const char* p, std::size_t n) {
  if (target_ != nullptr) {
    if (cap_ - pos_ < n) grow_target(std::max(cap_ * 2, pos_ + n));
    std::memcpy(buf_ + pos_, p, n);
    pos_ += n;
    return;
  }
  spill();
  if (n >= kChunk) {
    sink_.append(std::string_view(p, n));
    return;
  }
  std::memcpy(buf_, p, n);
  pos_ = n;
}

namespace {
// True when none of the eight bytes is a control byte, '"' or '\\'.
inline bool plain8(std::uint64_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t high = 0x8080808080808080ULL;
  std::uint64_t ctl = (w - ones * 0x20) & ~w & high;
  std::uint64_t q = w ^ (ones * 0x22);
  std::uint64_t bs = w ^ (ones * 0x5c);
  std::uint64_t eq = ((q - ones) & ~q & high) | ((bs - ones) & ~bs & high);
  return (ctl | eq) == 0;
}
}  // namespace

void Writer::quoted(std::string_view s) {
  std::size_t room = cap_ - pos_;
  if (room >= 2 && s.size() <= (room - 2) / 6) {
    // Room for the worst case: escape byte by byte without further checks.
    char* d = buf_ + pos_;
    *d++ = '"';
    for (char ch : s) {
      unsigned char c = static_cast<unsigned char>(ch);
      char e = kEscape.v[c];
      if (e == 0) {
        *d++ = ch;
      } else if (e == 'u') {
        static constexpr char kHex[] = "0123456789abcdef";
        d[0] = '\\';
        d[1] = 'u';
        d[2] = '0';
        d[3] = '0';
        d[4] = kHex[c >> 4];
        d[5] = kHex[c & 15];
        d += 6;
      } else {
        d[0] = '\\';
        d[1] = e;
        d += 2;
      }
    }
    *d++ = '"';
    pos_ = static_cast<std::size_t>(d - buf_);
    return;
  }
  put('"');
  const char* p = s.data();
  const char* end = p + s.size();
  const char* run = p;
  while (p < end) {
    if (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      if (plain8(w)) {
        p += 8;
        continue;
      }
    }
    char e = kEscape.v[static_cast<unsigned char>(*p)];
    if (e == 0) {
      ++p;
      continue;
    }
    bytes(run, static_cast<std::size_t>(p - run));
    if (e == 'u') {
      static constexpr char kHex[] = "0123456789abcdef";
      unsigned char c = static_cast<unsigned char>(*p);
      char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      bytes(esc, 6);
    } else {
      put2('\\', e);
    }
    run = ++p;
  }
  bytes(run, static_cast<std::size_t>(end - run));
  put('"');
}

void Writer::newline_indent(std::uint32_t depth) {
  put('\n');
  for (std::uint32_t k = 0; k < depth; ++k) put2(' ', ' ');
}

template <class I>
void Writer::integer(I v) {
  before_value();
  if (cap_ - pos_ < 24) spill();
  if (cap_ - pos_ < 24) {
    char tmp[24];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    bytes(tmp, static_cast<std::size_t>(r.ptr - tmp));
  } else {
    auto r = std::to_chars(buf_ + pos_, buf_ + cap_, v);
    pos_ = static_cast<std::size_t>(r.ptr - buf_);
  }
  need_comma_ = true;
}

void Writer::u64(std::uint64_t v) { integer(v); }

void Writer::i64(std::int64_t v) { integer(v); }

void Writer::i128(__int128 v) { raw(quor_base::num::to_decimal(v)); }
void Writer::u128(unsigned __int128 v) { raw(quor_base::num::to_decimal(v)); }

void Writer::f64(double v) {
  before_value();
  scratch_.clear();
  append_double(scratch_, v, FloatStyle::Json);
  bytes(scratch_.data(), scratch_.size());
  need_comma_ = true;
}

}  // namespace quor_json
