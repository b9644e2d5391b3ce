#pragma once

#include "recorder/localisation/qttexts.h"

#include <QLocale>
#include <QTranslator>

class TranslationStore;

// Qt's own texts (the file, colour and font dialogs, the context menus of the text boxes, the
// calendars) in the interface language. The row "ID0481" of the translation table holds, line
// by line, the locale name of each language ("ro", "en"), so that a language added in the
// language editor names its own.
class QtTranslations
{
public:
    static const QString kLocaleId;

    // The locale of the current language of `translations`; the C locale when its row has no
    // usable name.
    static QLocale localeOf(const TranslationStore& translations);

    // Qt's texts the table holds (QtTextsFromTable) are looked up in `translations`.
    explicit QtTranslations(const TranslationStore& translations) : m_tableTexts(translations) {}
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // Replaces the Qt translation installed in the application by the one of `locale` from
    // Qt's translations folder, and installs the table's texts above it; false when Qt has
    // none for it (Qt's texts are then the table's where it has them, else Qt's English ones).
    bool apply(const QLocale& locale);

private:
    QTranslator m_translator;
    QtTextsFromTable m_tableTexts;
    bool m_installed = false;
    bool m_tableInstalled = false;
};
