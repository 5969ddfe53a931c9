#pragma once

namespace vk {

// What the program says about itself. The web site and the mail address are build settings
// (VORKEEP_WEB_SITE, VORKEEP_AUTHOR_EMAIL in CMakeLists.txt); the About box, the Help menu and
// the installed AppStream file all take them from here.
inline constexpr const char* kProgramName = "Vorkeep";
inline constexpr const char* kProgramSummary = "Versioned backups of software projects";
// The icon's name in the desktop's icon theme.
inline constexpr const char* kProgramIconName = "vorkeep";

const char* WebSiteAddress();
const char* AuthorEmail();

} // namespace vk
