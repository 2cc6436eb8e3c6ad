// The character set of the user's locale, which a terminal started under it
// reads: UTF-8, or a set of its own (ISO-8859-1, EUC-JP, plain ASCII).
#pragma once

#include <string>

namespace platform {

// The codeset of the user's locale (LC_ALL / LC_CTYPE / LANG) as
// nl_langinfo(CODESET) names it, without changing the program's own locale;
// empty when the locale cannot be had.
std::string locale_codeset();

bool is_utf8_codeset(const std::string& codeset);

}  // namespace platform
