#pragma once
#include <cstdint>
#include <cstring>
#include <expected>
#include <string>
#include <string_view>

#include "base/err/error.hpp"
#include "base/hash/sha256.hpp"

namespace quor_json {

// Where written JSON goes. A writer batches its output, so append sees
// pieces of a few KiB, never single characters.
struct Sink {
  virtual void append(std::string_view bytes) = 0;
  // A sink that is a plain string lets the writer append to it directly.
  virtual std::string* direct() { return nullptr; }
  virtual ~Sink() = default;
};

struct StringSink final : Sink {
  std::string out;
  void append(std::string_view bytes) override { out.append(bytes); }
  std::string* direct() override { return &out; }
};

// Buffered writes to a descriptor; the first write error sticks and later
// appends are dropped. flush() reports it.
class FdSink final : public Sink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  ~FdSink() override;
  void append(std::string_view bytes) override;
  [[nodiscard]] std::expected<void, quor_base::OsError> flush();

 private:
  static constexpr std::size_t kBufferBytes = 1 << 16;
  int fd_;
  int errno_ = 0;
  std::string buf_;
};

// Identity without a buffer: feeds every byte to SHA-256.
class HashSink final : public Sink {
 public:
  void append(std::string_view bytes) override {
    stream_.update(bytes);
    size_ += bytes.size();
  }
  std::string finish_hex() { return stream_.finish_hex(); }
  std::uint64_t size() const { return size_; }

 private:
  quor_base::hash::Sha256Stream stream_;
  std::uint64_t size_ = 0;
};

// Only the length of what would be written.
struct CountingSink final : Sink {
  std::uint64_t count = 0;
  void append(std::string_view bytes) override { count += bytes.size(); }
};

// Compares what is written with expected bytes, without keeping a copy.
class ComparingSink final : public Sink {
 public:
  explicit ComparingSink(std::string_view expected) : expected_(expected) {}
  void append(std::string_view bytes) override;
  // True when every byte matched and the expected bytes are used up.
  bool equal() const { return !mismatch_ && pos_ == expected_.size(); }

 private:
  std::string_view expected_;
  std::size_t pos_ = 0;
  bool mismatch_ = false;
};

enum class Layout : std::uint8_t { Compact, Indented };

// Appends one JSON string literal with the canonical escaping: \" \\ \b \t
// \n \f \r, \u00xx (lowercase) for other bytes below 0x20, everything else
// (solidus, U+007F, non-ASCII) copied as it is.
void append_quoted(std::string& out, std::string_view s);

// Event writer. Never sorts: members come out in the order of the calls.
// Output is assembled in a private chunk and handed to the sink in pieces;
// a StringSink's string is written in place and holds the exact bytes only
// after flush() or the writer's end.
class Writer {
 public:
  Writer(Sink& sink, Layout layout);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view k) {
    before_value();
    quoted(k);
    if (layout_ == Layout::Indented) {
      put2(':', ' ');
    } else {
      put(':');
    }
    after_key_ = true;
  }
  // A key already quoted and escaped: the names of declared fields, quoted
  // once when compiling instead of on every write.
  void quoted_key(std::string_view quoted) {
    before_value();
    bytes(quoted.data(), quoted.size());
    if (layout_ == Layout::Indented) {
      put2(':', ' ');
    } else {
      put(':');
    }
    after_key_ = true;
  }
  void null() { raw("null"); }
  void boolean(bool b) { raw(b ? std::string_view("true") : std::string_view("false")); }
  void u64(std::uint64_t v);
  void i64(std::int64_t v);
  void i128(__int128 v);
  void u128(unsigned __int128 v);
  void f64(double v);
  void string(std::string_view s) {
    before_value();
    quoted(s);
    need_comma_ = true;
  }
  // A value that is already JSON text.
  void raw(std::string_view json_text) {
    before_value();
    bytes(json_text.data(), json_text.size());
    need_comma_ = true;
  }
  // Hands buffered bytes to the sink (the destructor does it too).
  void flush();

 private:
  static constexpr std::size_t kChunk = 1 << 16;

  void before_value() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (need_comma_) put(',');
    if (layout_ == Layout::Indented && depth_ > 0) newline_indent(depth_);
  }
  void open(char c) {
    before_value();
    put(c);
    ++depth_;
    need_comma_ = false;
  }
  void close(char c) {
    if (depth_ > 0) --depth_;
    // need_comma_ is set once a container holds a value: empty ones stay inline.
    if (layout_ == Layout::Indented && need_comma_) newline_indent(depth_);
    put(c);
    need_comma_ = true;
  }
  void put(char c) {
    if (pos_ == cap_) spill();
    buf_[pos_++] = c;
  }
  void put2(char a, char b) {
    if (cap_ - pos_ < 2) spill();
    buf_[pos_] = a;
    buf_[pos_ + 1] = b;
    pos_ += 2;
  }
  void bytes(const char* p, std::size_t n) {
    if (n <= cap_ - pos_) {
      // Most pieces are short names and numbers: copy them inline.
      char* d = buf_ + pos_;
      if (n <= 16) {
        for (std::size_t i = 0; i < n; ++i) d[i] = p[i];
      } else {
        std::memcpy(d, p, n);
      }
      pos_ += n;
    } else {
      bytes_slow(p, n);
    }
  }
  void bytes_slow(const char* p, std::size_t n);
  void quoted(std::string_view s);
  void newline_indent(std::uint32_t depth);
  // An integer in decimal, straight into the buffer when it has room.
  template <class I>
  void integer(I v);
  void spill();
  void grow_target(std::size_t at_least);

  Sink& sink_;
  Layout layout_;
  // A string sink is written in place: its string grows geometrically and
  // is cut to length at flush. Other sinks get a private chunk whenever it
  // fills.
  std::string* target_;
  char* buf_;
  std::size_t cap_ = kChunk;
  std::size_t pos_ = 0;
  std::string scratch_;
  std::uint32_t depth_ = 0;
  bool need_comma_ = false;
  bool after_key_ = false;
};

}  // namespace quor_json
