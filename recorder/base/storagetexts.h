#pragma once

#include <QString>
#include <QStringList>

class TranslationStore;

// The texts of the disk guard, the archive retention and the audit trail (ids ID0400 to
// ID0449), read from the translation lookup in its current language: a change of language is
// seen at the next text.
class StorageTexts
{
public:
    static constexpr int kFirstId = 400;
    // The last id in use.
    static constexpr int kLastId = 435;

    explicit StorageTexts(const TranslationStore& translations) : m_translations(translations) {}

    // "ID0400" for 400.
    static QString idOf(int id);
    // The looked-up text of `id`; empty when the table has none, as every looked-up text.
    QString text(int id) const;
    // The text of `id` with its markers %1 … %9 replaced by `values` in one pass (a value that
    // holds a marker stays as it is), before a right-to-left text is reversed, so that the
    // markers are still markers when they are filled. A text the table does not hold becomes
    // the id followed by the values ("ID0402 3.2 GiB"): a warning never goes out empty.
    QString message(int id, const QStringList& values) const;
    // The same for a text id written out ("ID0700").
    QString message(const QString& id, const QStringList& values) const;

    // A size as the status bar and the events show it: "3.2 GiB", "420 MiB", "17 KiB".
    static QString sizeText(qint64 bytes);

private:
    const TranslationStore& m_translations;
};
