#include "rtl_engine/mapping/direct_cell_map_error.hpp"

namespace quor_rtl_engine::mapping {

namespace {

// Replaces each {name} of the template by its value. Values are inserted
// verbatim and never rescanned, so braces inside a cell name stay as written.
std::string fill(std::string_view tmpl, const DirectCellMapError& e) {
  std::string out;
  out.reserve(tmpl.size() + e.text.size() + e.pin.size() + e.field.size() + 20);
  std::size_t i = 0;
  while (i < tmpl.size()) {
    if (tmpl[i] == '{') {
      std::size_t close = tmpl.find('}', i);
      std::string_view name = tmpl.substr(i + 1, close - i - 1);
      if (name == "text") {
        out += e.text;
      } else if (name == "pin") {
        out += e.pin;
      } else if (name == "field") {
        out += e.field;
      } else if (name == "offset") {
        out += std::to_string(e.offset);
      }
      i = close + 1;
      continue;
    }
    out += tmpl[i];
    ++i;
  }
  return out;
}

}  // namespace

std::string DirectCellMapError::fmt() const { return fill(quor_base::enum_message(kind), *this); }

std::string DirectCellMapError::developer_text() const {
  using K = Kind;
  std::string out(quor_base::enum_name(kind));
  switch (kind) {
    case K::NetlistTooLarge:
    case K::LibertyTooLarge:
    case K::LibertyUtf8:
    case K::LibraryCardinality:
    case K::AreaOverflow:
      return out;
    case K::LibertyParse:
      return out + " { offset: " + std::to_string(offset) + ", message: \"" + text + "\" }";
    case K::DuplicatePin:
      return out + " { cell: \"" + text + "\", pin: \"" + pin + "\" }";
    case K::DuplicateCellField:
    case K::InvalidFunction:
      return out + " { cell: \"" + text + "\", field: \"" + field + "\" }";
    case K::DuplicatePinField:
      return out + " { cell: \"" + text + "\", pin: \"" + pin + "\", field: \"" + field + "\" }";
    case K::InvalidNetlistJson:
    case K::InvalidNetlist:
    case K::UnsupportedNetlistSchema:
    case K::DuplicateCell:
    case K::InvalidArea:
    case K::MissingArea:
    case K::AmbiguousDffStateOutput:
    case K::MissingDirectCell:
    case K::ResourceLimit:
      return out + "(\"" + text + "\")";
  }
  return out;
}

}  // namespace quor_rtl_engine::mapping
