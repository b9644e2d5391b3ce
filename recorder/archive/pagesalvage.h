#pragma once

#include "recorder/archive/cipherpages.h"

#include <QSet>
#include <QVariantList>
#include <vector>

// The rows that can still be read from the pages of a damaged database file whose schema
// SQLite cannot read: each table b-tree is walked page by page from its root (SQLite's file
// format), over the pages that are whole, and the rows of its leaves are decoded. Pages that
// no tree reaches and that are not free are the trees of tables whose schema rows were lost;
// their roots are found too, so that their rows can be given to the table they fit.
class PageSalvage
{
public:
    struct Row
    {
        qint64 rowid = 0;
        QVariantList values;
    };

    explicit PageSalvage(CipherPages& pages);

    // True when page 1 (the file header and the root of the schema) is whole.
    bool headerReadable() const { return m_headerReadable; }
    // The rows of the table b-tree rooted at `root`, in rowid order; the pages it reaches are
    // taken (a later walk or orphanRoots() does not see them again).
    std::vector<Row> tableRows(quint32 root);
    // The roots of the table b-trees that no walk reached, on pages that are not free.
    std::vector<quint32> orphanRoots();
    // Pages a walk met that are damaged, and rows that could not be read whole.
    int damagedPages() const { return m_damagedPages; }
    int damagedRows() const { return m_damagedRows; }

private:
    void walk(quint32 number, std::vector<Row>& rows, int depth);
    void readLeaf(const QByteArray& page, int header, std::vector<Row>& rows);
    std::optional<QByteArray> payload(const QByteArray& page, qint64 size, int start);
    void findFreePages();

    CipherPages& m_pages;
    bool m_headerReadable = false;
    QSet<quint32> m_taken;
    QSet<quint32> m_free;
    int m_damagedPages = 0;
    int m_damagedRows = 0;
};
