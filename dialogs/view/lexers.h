#pragma once

#include "window_rules/file_history_rules.h"

#include <QFont>

class QObject;
class QsciLexer;

namespace vk {

// The highlighter of the file history viewer with the viewer's colours, every style in `font`
// (keeping each style's weight and slant); nullptr for plain text.
QsciLexer* NewLexer(THighlighter highlighter, const QFont& font, QObject* parent);

// Gives every style of the lexer the family and size of `font`.
void SetLexerFont(QsciLexer& lexer, const QFont& font);

} // namespace vk
