#pragma once
// The schematic document ("quor-rtl-schematic.v1") as this engine reads it
// back. The records are the checker's own, so both sides agree on every key,
// enumeration spelling and left-out value by construction: strict records
// (unknown keys refused, array forms accepted) and the compact writer whose
// bytes are the stored canonical form. The reader only fixes the shape; the
// schematic store validates the contents.
#include "base/bytes.hpp"
#include "base/json/json.hpp"
#include "rtl_compiler/schematic/document.hpp"

namespace quor_rtl_engine::artifact_store {

using quor_rtl_compiler::schematic::SchematicConnection;
using quor_rtl_compiler::schematic::SchematicConnectionFlow;
using quor_rtl_compiler::schematic::SchematicDiagnostic;
using quor_rtl_compiler::schematic::SchematicDocument;
using quor_rtl_compiler::schematic::SchematicInstance;
using quor_rtl_compiler::schematic::SchematicModule;
using quor_rtl_compiler::schematic::SchematicNet;
using quor_rtl_compiler::schematic::SchematicPort;
using quor_rtl_compiler::schematic::SchematicPortDirection;
using quor_rtl_compiler::schematic::SchematicSeverity;
using quor_rtl_compiler::schematic::SchematicSourceRef;
using quor_rtl_compiler::schematic::SchematicStatus;
using quor_rtl_compiler::schematic::SchematicTool;
using quor_rtl_compiler::schematic::SchematicUnsupported;

// One whole document; the error carries its line and column.
quor_json::Result<SchematicDocument> read_schematic_document_json(quor_base::ByteView bytes);

}  // namespace quor_rtl_engine::artifact_store
