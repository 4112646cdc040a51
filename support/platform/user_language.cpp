// The language of the user's message locale, as the primary-language ids of version resources.
#include "user_language.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace qx::support {

namespace {

constexpr uint16_t kUsEnglish = 0x0409;

// `code` holds two lower-case letters and the terminator.
struct language_st {
    char code[3];
    uint16_t id;
};

constexpr language_st kLanguages[] = {
    {"ko", 0x0412}, {"en", 0x0409}, {"de", 0x0407}, {"fr", 0x040C}, {"es", 0x0C0A}, {"it", 0x0410},
    {"ja", 0x0411}, {"zh", 0x0804}, {"ru", 0x0419}, {"pt", 0x0416}, {"nl", 0x0413}, {"pl", 0x0415},
};

// A variable that is set but empty counts as unset, so the next name is tried.
const char* message_locale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "";
}

}  // namespace

// The character after the two letters must end the language part: "en.UTF-8" matches "en", but
// "kok_IN" does not match "ko". It is read only once both letters matched, so the index stays
// inside the string.
uint16_t user_default_language() {
    const char* locale = message_locale();
    for (const language_st& language : kLanguages)
        if (std::strncmp(locale, language.code, 2) == 0 && (locale[2] == 0 || locale[2] == '_' || locale[2] == '.'))
            return language.id;
    return kUsEnglish;
}

}  // namespace qx::support
