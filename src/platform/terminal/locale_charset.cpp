/*
 * Reads the character set's name from the user's locale settings and recognises two spellings of
 * UTF-8.
 */
#include "platform/terminal/locale_charset.h"

#include <langinfo.h>
#include <locale.h>

namespace platform {

std::string locale_codeset() {
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return {};
    const char* codeset = nl_langinfo_l(CODESET, loc);
    // Copied before freelocale, which may invalidate the string that nl_langinfo_l returned.
    std::string name = codeset != nullptr ? codeset : "";
    freelocale(loc);
    return name;
}

bool is_utf8_codeset(const std::string& codeset) { return codeset == "UTF-8" || codeset == "utf8"; }

}  // namespace platform
