#pragma once
// Reading a generic document whose objects must not repeat a key. The sorted
// Value tree keeps only the last of equal keys, so the document is buffered
// first as Content (every member, in document order) and a repeat is refused
// before the tree is built.
#include "base/bytes.hpp"
#include "base/json/error.hpp"
#include "base/json/value.hpp"

namespace quor_json {

// The whole-input rules of parse_value; a key given twice in any object, even
// with an equal value, fails with "duplicate field `<key>`".
Result<Value> parse_value_unique_keys(quor_base::ByteView text);

// The same check on content that is already buffered.
Result<Value> unique_keys_value(const Content& content);

}  // namespace quor_json
