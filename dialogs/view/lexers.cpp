/*
 * Builds the QScintilla lexer that colours a text by its highlighter, in the font the caller
 * passes. NewLexer is the way in: it picks a builder, puts the font on the styles, then adjusts
 * bold and paper for the languages that need it. Languages without a QScintilla class go through a
 * table-driven lexer that passes Scintilla a lexer name, styles and keyword sets. The paper steps
 * at the end depend on their order, since one call covers all styles and would wipe out a colour
 * set earlier for a single style.
 */
#include "dialogs/view/lexers.h"

#include <Qsci/qscilexerbatch.h>
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercsharp.h>
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjava.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexerperl.h>
#include <Qsci/qscilexerproperties.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexertex.h>
#include <Qsci/qscilexerxml.h>

namespace vk {

namespace {

// Shared palette: in the languages coloured here comments are kGreen and strings kBlue, so a
// change shows in several lexers at once.
const QColor kTeal(0, 128, 128), kGreen(0, 128, 0), kNavy(0, 0, 128), kRed(255, 0, 0), kBlue(0, 0, 255),
    kMaroon(128, 0, 0), kPurple(128, 0, 128);

// A language Scintilla lexes by name but QScintilla has no class for: its name, styles and
// keywords.
struct TStyleInfo {
    // The number Scintilla's own lexer gives to this kind of token; a wrong number colours the
    // wrong tokens without any error.
    int Style;
    // Must not be empty, because an empty description marks a style as not in use.
    const char* Description;
    QColor Color;
    bool Bold;
};

// Answers QScintilla's questions from its table and keyword list. The character pointers are
// stored, not copied, so the strings must outlive the lexer; the string literals passed in this
// code do.
class TNamedLexer : public QsciLexer {
public:
    TNamedLexer(const char* language, const char* lexerName, std::vector<TStyleInfo> styles,
                std::vector<const char*> keywordSets, QObject* parent)
        : QsciLexer(parent), FLanguage(language), FLexer(lexerName), FStyles(std::move(styles)),
          FKeywords(std::move(keywordSets)) {}
    const char* language() const override { return FLanguage; }
    // This name selects the lexer inside Scintilla, while language() is only the name for people
    // to read.
    const char* lexer() const override { return FLexer; }
    QString description(int style) const override {
        const TStyleInfo* info = Find(style);
        // The empty string for an unknown style is what makes SetLexerFont pass over it.
        return info ? info->Description : QString();
    }
    QColor defaultColor(int style) const override {
        const TStyleInfo* info = Find(style);
        return info ? info->Color : QsciLexer::defaultColor(style);
    }
    QFont defaultFont(int style) const override {
        QFont f = QsciLexer::defaultFont(style);
        const TStyleInfo* info = Find(style);
        // Weight comes from the table alone: a style missing from it is set to not bold, whatever
        // the base class gave.
        f.setBold(info && info->Bold);
        return f;
    }
    // Scintilla counts keyword sets from 1 and the vector from 0. With the four assembler sets,
    // set 1 reads index 0 and set 4 reads index 3, while sets 0 and 5 give nullptr, meaning no
    // words.
    const char* keywords(int set) const override {
        return set >= 1 && set <= static_cast<int>(FKeywords.size()) ? FKeywords[static_cast<std::size_t>(set - 1)]
                                                                     : nullptr;
    }

private:
    // The pointer leads into FStyles and stays valid because the table is not changed after
    // construction.
    const TStyleInfo* Find(int style) const {
        for (const TStyleInfo& info : FStyles)
            if (info.Style == style)
                return &info;
        return nullptr;
    }
    const char* FLanguage;
    const char* FLexer;
    std::vector<TStyleInfo> FStyles;
    std::vector<const char*> FKeywords;
};

// Scintilla's "vb" and "vbscript" lexers share their styles; keywords in lower case.
const char* const kVbKeywords =
    "addressof alias and as attribute base begin binary boolean byref byte byval call case compare const currency "
    "date decimal declare defbool defbyte defcur defdate defdbl defdec defint deflng defobj defsng defstr defvar dim "
    "do double each else elseif empty end enum eqv erase error event exit explicit false for friend function get "
    "global gosub goto if imp implements in input integer is len let lib like load lock long loop lset me mid mod "
    "new next not nothing null object on option optional or paramarray preserve print private property public "
    "raiseevent randomize redim rem resume return rset seek select set single static step stop string sub then to "
    "true type typeof unload until variant wend while with withevents xor";

// Returned by value, so each lexer owns its table. Only style 3, the keywords, is bold.
std::vector<TStyleInfo> VbStyles() {
    return {{0, "Default", Qt::black, false},
            {1, "Comment", kGreen, false},
            {2, "Number", kRed, false},
            {3, "Keyword", kNavy, true},
            {4, "String", kBlue, false},
            {5, "Preprocessor", kMaroon, false},
            {6, "Operator", kNavy, false},
            {7, "Identifier", Qt::black, false},
            {8, "Date", kRed, false},
            {9, "Unclosed string", kBlue, false},
            {10, "Keyword set 2", kNavy, false},
            {11, "Keyword set 3", kNavy, false},
            {12, "Keyword set 4", kNavy, false},
            {13, "Constant", kPurple, false},
            {14, "Inline assembler", kTeal, false},
            {15, "Label", kMaroon, false},
            {16, "Error", kRed, false},
            {17, "Hex number", kRed, false},
            {18, "Binary number", kRed, false}};
}

// The order of the four keyword strings matters, as Scintilla ties each set to a style: set 1 to
// style 6, set 2 to 7, set 3 to 8 and set 4 to 9. So "mov" in the first string comes out bold
// navy, and "fld" in the second navy without bold. Moving a word to another string changes its
// colour.
QsciLexer* NewAsmLexer(QObject* parent) {
    return new TNamedLexer(
        "Assembler", "asm",
        {{0, "Default", Qt::black, false},
         {1, "Comment", kGreen, false},
         {2, "Number", kRed, false},
         {3, "String", kBlue, false},
         {4, "Operator", kNavy, false},
         {5, "Identifier", Qt::black, false},
         {6, "CPU instruction", kNavy, true},
         {7, "FPU instruction", kNavy, false},
         {8, "Register", kPurple, false},
         {9, "Directive", kMaroon, false},
         {10, "Directive operand", kMaroon, false},
         {11, "Comment block", kGreen, false},
         {12, "Character", kBlue, false},
         {13, "Unclosed string", kBlue, false},
         {14, "Extended instruction", kNavy, false},
         {15, "Comment directive", kGreen, false}},
        {"aaa aad aam aas adc add and call cbw clc cld cli cmc cmp cmps cmpsb cmpsw cwd daa das dec div enter hlt "
         "idiv imul in inc int into iret ja jae jb jbe jc jcxz je jg jge jl jle jmp jna jnae jnb jnbe jnc jne jng "
         "jnge jnl jnle jno jnp jns jnz jo jp jpe jpo js jz lahf lds lea leave les lods lodsb lodsw loop loope loopne "
         "loopnz loopz mov movs movsb movsw movsx movzx mul neg nop not or out pop popa popf push pusha pushf rcl rcr "
         "rep repe repne repnz repz ret retf rol ror sahf sal sar sbb scas scasb scasw shl shr stc std sti stos stosb "
         "stosw sub test xchg xlat xor",
         "f2xm1 fabs fadd faddp fchs fcom fcomp fcompp fdiv fdivp fdivr fild fist fistp fld fld1 fldz fmul fmulp fsqrt "
         "fst fstp fsub fsubp fxch",
         "ah al ax bh bl bp bx ch cl cs cx dh di dl ds dx eax ebp ebx ecx edi edx es esi esp fs gs si sp ss",
         "align assume byte db dd dq dt dw dword end endp ends equ extrn far include label macro endm near offset org "
         "proc ptr public qword segment short struc word"},
        parent);
}

// SQL data types get a keyword set of their own (Scintilla's user set 5).
class TSqlLexer : public QsciLexerSQL {
public:
    using QsciLexerSQL::QsciLexerSQL;
    // Only set 5 is replaced; the other sets still come from QScintilla, so its SQL keywords
    // remain in force.
    const char* keywords(int set) const override {
        if (set == 5)
            return "bigint binary bit blob boolean char character clob date datetime dec decimal double float int "
                   "integer long money nchar number numeric nvarchar raw real smallint text time timestamp tinyint "
                   "varbinary varchar varchar2";
        return QsciLexerSQL::keywords(set);
    }
};

// Styles not listed keep the colour the lexer already had.
void SetColours(QsciLexer& lexer, std::initializer_list<int> styles, const QColor& colour) {
    for (int style : styles)
        lexer.setColor(colour, style);
}

// Starts from the font the style has now, so family, size and slant survive and only the weight
// changes.
void SetBold(QsciLexer& lexer, std::initializer_list<int> styles, bool bold) {
    for (int style : styles) {
        QFont f = lexer.font(style);
        f.setBold(bold);
        lexer.setFont(f, style);
    }
}

// Sets colours only; the bold operators are added in NewLexer. Styles not named here keep
// QScintilla's defaults.
QsciLexer* NewPascalLexer(QObject* parent) {
    auto* l = new QsciLexerPascal(parent);
    using P = QsciLexerPascal;
    SetColours(*l, {P::Asm}, kTeal);
    SetColours(*l, {P::Comment, P::CommentParenthesis, P::CommentLine}, kGreen);
    SetColours(*l, {P::Keyword}, kNavy);
    SetColours(*l, {P::Number, P::HexNumber}, kRed);
    SetColours(*l, {P::SingleQuotedString, P::UnclosedString, P::Character}, kBlue);
    SetColours(*l, {P::Operator}, kNavy);
    return l;
}

// The white of KeywordSet5 relies on the navy paper that NewLexer sets last; on the common white
// paper those words would be invisible.
QsciLexer* NewSqlLexer(QObject* parent) {
    auto* l = new TSqlLexer(parent);
    using S = QsciLexerSQL;
    SetColours(*l, {S::Comment, S::CommentLine, S::CommentDoc, S::PlusComment, S::CommentLineHash}, kGreen);
    // Black on navy cannot be read: the data types are white on it.
    SetColours(*l, {S::KeywordSet5}, Qt::white);
    SetColours(*l, {S::Keyword}, kNavy);
    SetColours(*l, {S::Number}, kRed);
    SetColours(*l, {S::DoubleQuotedString, S::SingleQuotedString}, kBlue);
    SetColours(*l, {S::Operator}, kNavy);
    return l;
}

// The style numbers are taken from QsciLexerCPP because the C# lexer derives from it and adds no
// styles of its own.
QsciLexer* NewCSharpLexer(QObject* parent) {
    auto* l = new QsciLexerCSharp(parent);
    using C = QsciLexerCPP;
    SetColours(*l, {C::Comment, C::CommentLine, C::CommentDoc, C::CommentLineDoc, C::CommentDocKeyword}, kGreen);
    SetColours(*l, {C::PreProcessor}, kMaroon);
    SetColours(*l, {C::Keyword}, kNavy);
    SetColours(*l, {C::DoubleQuotedString, C::SingleQuotedString, C::UnclosedString, C::VerbatimString}, kBlue);
    SetColours(*l, {C::Operator}, kNavy);
    return l;
}

// These lexers need no further colouring: the QScintilla classes keep their default colours, and
// the named ones bring theirs in the table. NewLexer dereferences the result, so a new highlighter
// needs a case either here or there.
QsciLexer* NewPlainLexer(THighlighter highlighter, QObject* parent) {
    switch (highlighter) {
    case THighlighter::html:
        return new QsciLexerHTML(parent);
    case THighlighter::cpp:
        return new QsciLexerCPP(parent);
    case THighlighter::java:
        return new QsciLexerJava(parent);
    case THighlighter::bas:
        // The bas and vbs cases share styles and keywords and differ only in the two names, the
        // second of which picks the Scintilla lexer.
        return new TNamedLexer("Visual Basic", "vb", VbStyles(), {kVbKeywords}, parent);
    case THighlighter::js:
        return new QsciLexerJavaScript(parent);
    case THighlighter::vbs:
        return new TNamedLexer("VBScript", "vbscript", VbStyles(), {kVbKeywords}, parent);
    case THighlighter::xml:
        return new QsciLexerXML(parent);
    case THighlighter::bat:
        return new QsciLexerBatch(parent);
    case THighlighter::perl:
        return new QsciLexerPerl(parent);
    case THighlighter::sasm:
        return NewAsmLexer(parent);
    case THighlighter::tex:
        return new QsciLexerTeX(parent);
    case THighlighter::ini:
        return new QsciLexerProperties(parent);
    case THighlighter::css:
        return new QsciLexerCSS(parent);
    default:
        return nullptr;
    }
}

} // namespace

// Changes family and size but keeps each style's weight and slant. With a 10 point Courier, the
// Visual Basic keyword style becomes 10 point Courier and is still bold. The font must have its
// size in points, because pointSizeF gives -1 for one sized in pixels.
void SetLexerFont(QsciLexer& lexer, const QFont& font) {
    // Scintilla style numbers fit in one byte, so 0 to 255 covers them all.
    for (int style = 0; style < 256; ++style) {
        if (lexer.description(style).isEmpty())
            continue;
        QFont f = lexer.font(style);
        f.setFamily(font.family());
        f.setPointSizeF(font.pointSizeF());
        lexer.setFont(f, style);
    }
    // The default font is stored apart from the style fonts, so the loop above does not reach it.
    QFont f = lexer.defaultFont();
    f.setFamily(font.family());
    f.setPointSizeF(font.pointSizeF());
    lexer.setDefaultFont(f);
}

// Returns nullptr for None, which callers must expect. Otherwise the lexer is a new object that
// belongs to parent under Qt's ownership rules.
QsciLexer* NewLexer(THighlighter highlighter, const QFont& font, QObject* parent) {
    QsciLexer* lexer = nullptr;
    switch (highlighter) {
    case THighlighter::None:
        return nullptr;
    case THighlighter::pas:
        lexer = NewPascalLexer(parent);
        break;
    case THighlighter::sql:
        lexer = NewSqlLexer(parent);
        break;
    case THighlighter::cs:
        lexer = NewCSharpLexer(parent);
        break;
    default:
        lexer = NewPlainLexer(highlighter, parent);
    }
    // Runs through the base class, so it serves every builder alike, including the table-driven
    // lexers.
    SetLexerFont(*lexer, font);
    switch (highlighter) {
    case THighlighter::pas:
        SetBold(*lexer, {QsciLexerPascal::Operator}, true);
        break;
    case THighlighter::sql:
        SetBold(*lexer, {QsciLexerSQL::Operator}, true);
        break;
    case THighlighter::cs:
        SetBold(*lexer, {QsciLexerCPP::Operator}, true);
        break;
    case THighlighter::xml:
        // The XML lexer derives from the HTML one, hence the QsciLexerHTML style names. Here bold
        // is taken off, where the other cases put it on.
        SetBold(*lexer,
                {QsciLexerHTML::HTMLValue, QsciLexerHTML::HTMLDoubleQuotedString, QsciLexerHTML::HTMLSingleQuotedString,
                 QsciLexerHTML::Default},
                false);
        break;
    default:
        break;
    }
    lexer->setDefaultPaper(Qt::white);
    // Without a style number this sets the paper of all styles, so it must come before any paper
    // meant for one style.
    lexer->setPaper(Qt::white);
    // Comes last for that reason: placed earlier, the navy behind the SQL data types would be
    // painted over and their white text lost.
    if (highlighter == THighlighter::sql)
        lexer->setPaper(kNavy, QsciLexerSQL::KeywordSet5);
    return lexer;
}

} // namespace vk
