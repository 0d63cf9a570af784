#pragma once
// The DEF text inventory: a bounded count of the header statements,
// sections, entries, placements, connections and route points of one DEF
// file, with a note for every construct it does not interpret. It shares
// only the line layer and the builder with the DEF semantic parser, so it
// can read that parser's canonical text back independently.
#include "qj/qj_io/lef_def/inventory.hpp"

namespace qj_io::lef_def {

LineResult<SemanticSubsetInspection> inspect_def_ascii(quor_base::ByteView bytes);

}  // namespace qj_io::lef_def
