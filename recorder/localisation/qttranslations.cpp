#include "recorder/localisation/qttranslations.h"

#include "shared/translationstore.h"

#include <QCoreApplication>
#include <QLibraryInfo>

const QString QtTranslations::kLocaleId = QStringLiteral("ID0481");

QLocale QtTranslations::localeOf(const TranslationStore& translations)
{
    const QString name = translations.plainText(kLocaleId).trimmed();
    if (name.isEmpty())
        return QLocale::c();
    const QLocale locale(name);
    // An unknown name gives the C locale too.
    return locale.language() == QLocale::C ? QLocale::c() : locale;
}

QtTranslations::~QtTranslations()
{
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
    if (m_tableInstalled)
        QCoreApplication::removeTranslator(&m_tableTexts);
}

bool QtTranslations::apply(const QLocale& locale)
{
    if (m_installed) {
        QCoreApplication::removeTranslator(&m_translator);
        m_installed = false;
    }
    // Installed last, so asked first; it follows the store's language by itself.
    if (!m_tableInstalled)
        m_tableInstalled = QCoreApplication::installTranslator(&m_tableTexts);
    if (locale.language() == QLocale::C)
        return false;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!m_translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qInfo("Qt has no translation of its own texts for %s in %s", qUtf8Printable(locale.name()),
              qUtf8Printable(folder));
        return false;
    }
    m_installed = QCoreApplication::installTranslator(&m_translator);
    // Above Qt's own again.
    QCoreApplication::removeTranslator(&m_tableTexts);
    m_tableInstalled = QCoreApplication::installTranslator(&m_tableTexts);
    return m_installed;
}
