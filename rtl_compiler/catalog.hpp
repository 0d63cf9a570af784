#pragma once
// The rule catalogue: its rows (catalog_rows.hpp) and the rendering of a
// row's message template.
#include <span>
#include <string>
#include <string_view>

#include "rtl_compiler/catalog_rows.hpp"

namespace quor_rtl_compiler::catalog {

// Replaces each "{N}" by args[N] ("?" past the end); anything else that is not
// a well-formed placeholder is copied as is. Inserted text is not rescanned.
std::string render(std::string_view message_template, std::span<const std::string> args);

}  // namespace quor_rtl_compiler::catalog
