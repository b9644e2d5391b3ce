#pragma once

#include <QString>

// The texts of the disk guard, the archive retention and the audit trail, in the two languages
// of the translation table (index 0 Romanian, 1 English). Ids ID0400 to ID0449.
class StorageTexts
{
public:
    struct Row
    {
        int id;
        const char* romanian;
        const char* english;
    };

    explicit StorageTexts(int language = 0) : m_language(language) {}
    void setLanguage(int language) { m_language = language; }
    int language() const { return m_language; }

    // The text of `id` in the current language; Romanian for a language the table does not
    // hold, empty for an id it does not hold.
    QString text(int id) const;
    // Every row, in id order.
    static const Row* rows(int* count);

    // A size as the status bar and the events show it: "3.2 GiB", "420 MiB", "17 KiB".
    static QString sizeText(qint64 bytes);

private:
    int m_language;
};
