#pragma once

#include <QTranslator>

class TranslationStore;

// Qt's own texts of its file dialog (captions, buttons, hints, the columns of the file list)
// answered from the translation table, for the languages Qt delivers no translation of its own
// for (Romanian among them). Each text has its row ("ID0491" … "ID0529"); a language whose row
// has no text leaves the text to the next translator, and so to Qt's own or its English one.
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
