#include "rtl_compiler/rules/engine/notes.hpp"

namespace quor_rtl_compiler::rules::engine::notes {

Decoration with_note(std::string_view note) {
  return [note](diag::Diagnostic& d) { d = std::move(d).with_note(note); };
}

Decoration with_label_and_note(source::FileSpan at, std::string_view label, std::string_view note) {
  return [at, label, note](diag::Diagnostic& d) { d = std::move(d).with_label(at, label).with_note(note); };
}

Decoration index_range(std::optional<std::string> iteration) {
  return [iteration = std::move(iteration)](diag::Diagnostic& d) {
    d = std::move(d).with_note(kIndexRangeNote);
    if (iteration) d = std::move(d).with_note(std::string(kIterationPrefix) + *iteration);
  };
}

std::string mixed_sign_note(std::string_view s, std::string_view u) {
  std::string out = "'";
  out += s;
  out += "' is signed and '";
  out += u;
  out += "' is not; write $signed(";
  out += u;
  out += ") or $unsigned(";
  out += s;
  out += ") to say which comparison you meant";
  return out;
}

}  // namespace quor_rtl_compiler::rules::engine::notes
