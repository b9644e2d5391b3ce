#pragma once

#include "shared/databasekey.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <optional>

// The pages of an encrypted database file, read and decrypted below SQLite: for a file whose
// schema SQLite cannot read any more, so that the repair can still reach the rows on the pages
// that are whole. The format is the one every file of the recorder has (SQLCipher 3 settings:
// AES-256-CBC with a random IV per page, HMAC-SHA1 over each page and its number, with a key
// made from the raw key and the file's salt, the first 16 bytes of the file; 48 reserved bytes
// at the end of each page). A page whose HMAC does not match is damaged and not given out.
// The write-ahead log beside the file is taken into account: the newest committed copy of a
// page in it is the page.
class CipherPages
{
public:
    static constexpr int kReservedBytes = 48;

    CipherPages(const QString& path, const DatabaseKey& key, int pageSize);

    // False when the file cannot be read.
    bool opened() const { return m_opened; }
    int pageSize() const { return m_pageSize; }
    // Bytes of each page that hold data (the page size less the reserved bytes).
    int usableSize() const { return m_pageSize - kReservedBytes; }
    quint32 pageCount() const { return m_pageCount; }
    // The plain page `number` (counted from 1): page 1 begins with the file header as SQLite
    // writes it. nullopt when the page is damaged or beyond the file.
    std::optional<QByteArray> page(quint32 number);

private:
    std::optional<QByteArray> decrypt(quint32 number, const QByteArray& stored) const;
    void readWriteAheadLog(const QString& path);

    QFile m_file;
    int m_pageSize;
    bool m_opened = false;
    quint32 m_pageCount = 0;
    QByteArray m_key;
    QByteArray m_hmacKey;
    // Newest committed copy of each page in the write-ahead log: its offset in m_log.
    QHash<quint32, qint64> m_logged;
    QFile m_log;
};
