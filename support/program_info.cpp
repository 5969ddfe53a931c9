/*
 * Returns the two strings the build passes in as macros.
 */
#include "support/program_info.h"

namespace vk {

const char* WebSiteAddress() {
    return VORKEEP_WEB_SITE;
}

const char* AuthorEmail() {
    return VORKEEP_AUTHOR_EMAIL;
}

} // namespace vk
