/*
 * Draws a random identifier with libuuid and returns its text in the requested letter case.
 */
#include "platform/Uuid.h"

#include <uuid/uuid.h>

namespace platform {

std::string Uuid::NewText(Case letters) {
    uuid_t id;
    uuid_generate_random(id);
    // 36 characters and the terminating NUL.
    char text[37];
    if (letters == Case::Upper)
        uuid_unparse_upper(id, text);
    else
        uuid_unparse_lower(id, text);
    return text;
}

}  // namespace platform
