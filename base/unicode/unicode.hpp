#pragma once
#include <string>
#include <string_view>

// Unicode normalisation, case mapping and character properties over ICU.
// Every function takes valid UTF-8; invalid input is reported, never repaired.
namespace quor_base::unicode {

bool is_nfc(std::string_view utf8);
// false when the input is not valid UTF-8.
bool to_nfc(std::string_view utf8, std::string& out);
bool to_nfkc(std::string_view utf8, std::string& out);
// Full (context-free, locale-independent) lower-casing.
bool lower_full(std::string_view utf8, std::string& out);
bool is_white_space(char32_t c);
// Marks that extend the grapheme before them (Grapheme_Extend).
bool is_grapheme_extend(char32_t c);
// Shown as itself in debug texts: everything but controls, format
// characters, surrogates, private use, unassigned code points and
// separators other than the plain space.
bool is_printable(char32_t c);

}  // namespace quor_base::unicode
