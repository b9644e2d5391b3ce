#pragma once

#include <QTranslator>

class TranslationStore;

// Qt's own texts of its file, colour and font dialogs (captions, buttons, labels, hints, the
// columns of the file list, font styles and writing systems) and of its message boxes' buttons
// answered from the translation table, for the languages Qt delivers no translation of its own
// for (Romanian among them). Each text has its row ("ID0491" … "ID0601"); a language whose row
// has no text leaves the text to the next translator, and so to Qt's own or its English one.
// A line break of Qt's text is written "\n" (backslash, n) in the row, which keeps one line
// per language.
class QtTextsFromTable : public QTranslator
{
public:
    explicit QtTextsFromTable(const TranslationStore& translations) : m_translations(translations)
    {}

    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }

    // The row of Qt's text `sourceText` in `context`; empty when the table has none for it.
    static QString idOf(const char* context, const char* sourceText);

private:
    const TranslationStore& m_translations;
};
