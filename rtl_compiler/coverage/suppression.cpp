#include "rtl_compiler/coverage/suppression.hpp"

#include "base/json/writer.hpp"

namespace quor_rtl_compiler::coverage {

void write_json(quor_json::Writer& w, const Suppression& s) {
  w.begin_object();
  w.key("reason");
  w.string(s.reason);
  if (s.detail) {
    w.key("detail");
    w.string(*s.detail);
  }
  w.end_object();
}

}  // namespace quor_rtl_compiler::coverage
