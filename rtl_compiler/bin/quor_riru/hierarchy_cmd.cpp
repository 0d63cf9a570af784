#include "base/json/writer.hpp"
#include "rtl_compiler/bin/quor_riru/cli.hpp"

namespace quor_riru {

namespace hierarchy = quor_rtl_compiler::design::hierarchy;

namespace {

// The text tree goes to the descriptor in pieces of a few KiB; the first
// failure sticks and ends the command.
class FdText final : public hierarchy::TextOut {
 public:
  explicit FdText(int fd) : fd_(fd) {}
  std::expected<void, quor_base::OsError> write(std::string_view bytes) override {
    buf_ += bytes;
    if (buf_.size() >= kFlushBytes) return flush();
    return {};
  }
  std::expected<void, quor_base::OsError> flush() {
    auto w = quor_base::io::write_all(fd_, buf_);
    buf_.clear();
    return w;
  }

 private:
  static constexpr std::size_t kFlushBytes = 1 << 16;
  int fd_;
  std::string buf_;
};

std::expected<void, quor_base::OsError> print(const hierarchy::HierarchyReport& report, Format format, int fd) {
  if (format == Format::Json) {
    quor_json::FdSink sink(fd);
    {
      quor_json::Writer w(sink, quor_json::Layout::Indented);
      hierarchy::write_json(w, report.envelope());
    }
    sink.append("\n");
    return sink.flush();
  }
  FdText out(fd);
  if (auto w = hierarchy::write_text(out, report); !w) return w;
  if (auto w = out.write("\n"); !w) return w;
  return out.flush();
}

}  // namespace

Outcome cmd_hierarchy(const Invocation& inv, Streams& s) {
  auto result = inv.tops.empty()
                    ? quor_rtl_compiler::check_files_with_hierarchy(inv.files, inv.options)
                    : quor_rtl_compiler::check_files_with_hierarchy_from_tops(inv.files, inv.options, inv.tops);
  if (!result) return std::unexpected(std::move(result.error().text));
  if (auto w = s.flush(); !w) return std::unexpected(std::move(w.error()));
  if (auto w = print(result->hierarchy, inv.format, s.out_fd); !w) {
    return std::unexpected("writing to stdout: " + w.error().text());
  }
  if (inv.timing) report_timing(*result, inv.files.size(), s);
  return result->has_errors() ? 1 : 0;
}

}  // namespace quor_riru
