#pragma once
#include <cstdint>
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
  void key(std::string_view k);
  void null() { raw("null"); }
  void boolean(bool b) { raw(b ? std::string_view("true") : std::string_view("false")); }
  void u64(std::uint64_t v);
  void i64(std::int64_t v);
  void i128(__int128 v);
  void u128(unsigned __int128 v);
  void f64(double v);
  void string(std::string_view s);
  // A value that is already JSON text.
  void raw(std::string_view json_text);
  // Hands buffered bytes to the sink (the destructor does it too).
  void flush();

 private:
  void before_value();
  void open(char c);
  void close(char c);
  void newline_indent(std::uint32_t depth);
  void maybe_flush() {
    if (own_ && buf_.size() >= kFlushBytes) flush();
  }

  static constexpr std::size_t kFlushBytes = 1 << 15;
  Sink& sink_;
  Layout layout_;
  bool own_;
  std::string buf_;
  std::string& out_;
  std::uint32_t depth_ = 0;
  bool need_comma_ = false;
  bool after_key_ = false;
};

}  // namespace quor_json
