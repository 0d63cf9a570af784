#pragma once
// The diagnostics envelope as JSON, keys in record order.
#include <string>

#include "base/json/writer.hpp"
#include "rtl_compiler/diag.hpp"

namespace quor_rtl_compiler::diag {

void write_envelope(quor_json::Writer& w, const DiagnosticEnvelope& env);
// No trailing line feed; the caller adds one when printing.
std::string envelope_json(const DiagnosticEnvelope& env, quor_json::Layout layout);

}  // namespace quor_rtl_compiler::diag
