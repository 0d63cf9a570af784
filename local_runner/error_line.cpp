#include "local_runner/error_line.hpp"

#include "base/io/io.hpp"
#include "base/json/writer.hpp"

namespace quor_local_runner {

std::string error_line(std::string_view schema, std::string_view category, std::string_view message) {
  quor_json::StringSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    w.begin_object();
    w.key("schema");
    w.string(schema);
    w.key("category");
    w.string(category);
    w.key("message");
    w.string(message);
    w.end_object();
  }
  sink.out += '\n';
  return std::move(sink.out);
}

int write_error_line(std::string_view schema, const CategoryRow& row, int fd) {
  const std::string line = error_line(schema, row.category, row.message);
  (void)quor_base::io::write_all(fd, line);
  return row.exit_code;
}

}  // namespace quor_local_runner
