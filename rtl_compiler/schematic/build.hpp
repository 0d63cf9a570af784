#pragma once
// Structural schematic extraction: from the parsed and analysed design, one
// top module's ports, instances, nets and port connections, stating only what
// the design proves exactly and recording everything else as unsupported.
#include <optional>
#include <span>
#include <string>

#include "rtl_compiler/design/design.hpp"
#include "rtl_compiler/schematic/document.hpp"
#include "rtl_compiler/sem/pkg.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::schematic {

// Never fails by other means than the document: a missing or unusable top
// gives status failed with an error diagnostic.
SchematicDocument build(const source::SourceMap& map, std::span<const design::UnitFront> units,
                        const sem::PackageWorld& packages, const sem::IfaceWorld& interfaces,
                        const std::optional<std::string>& top, bool has_errors);

}  // namespace quor_rtl_compiler::schematic
