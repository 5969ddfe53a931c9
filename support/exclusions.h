#pragma once

#include "support/errors.h"
#include "support/listtext.h"

#include <cstddef>
#include <string>

namespace vk {

// The exclusion lists outside the archive: the template file (etl) and the character rule of
// a mask typed in the exclusions dialog.
//
// Template layout, little-endian, no signature:
//   0  u32  MasksLength    bytes of the masks text
//   4  u32  FoldersLength  bytes of the folders text
//   8  u32  TextCrc        CRC-32 of the masks text followed by the folders text
//   12      masks text, then folders text (list text: every entry followed by CR LF)

inline constexpr std::size_t kTemplateHeaderSize = 12;

inline constexpr const char* kWrongTemplateFormat = "Wrong file format!";
inline constexpr const char* kWrongTemplateCrc = "Wrong file CRC!";
inline constexpr const char* kInvalidFileMask = "Invalid file mask";

// A template that is too short or damaged; shown in an error box captioned "Error!".
class TemplateError : public Error {
public:
    using Error::Error;
};

struct TExclusionTemplate {
    TStringList Masks;
    TStringList Folders;
};

std::string WriteExclusionTemplate(const TExclusionTemplate& lists);
// Throws TemplateError with kWrongTemplateFormat below 12 bytes and kWrongTemplateCrc when the
// payload's CRC differs. The two lengths only divide the payload: each text is cut short at
// its end.
TExclusionTemplate ReadExclusionTemplate(const std::string& bytes);

// Replace or read the file; file errors throw vk::Error.
void SaveExclusionTemplate(const std::string& path, const TExclusionTemplate& lists);
TExclusionTemplate LoadExclusionTemplate(const std::string& path);

// True when every byte is a letter, a digit or one of ! $ % ( ) * + - . = ? _ | ~.
bool IsValidMaskText(const std::string& mask);

} // namespace vk
