#include "recorder/archive/pagesalvage.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char kTableInterior = 0x05;
constexpr unsigned char kTableLeaf = 0x0d;
// Deeper than any tree of a file of this size can be: a cycle of damaged pointers.
constexpr int kDeepestTree = 64;

quint32 u32(const QByteArray& bytes, int offset)
{
    return qFromBigEndian<quint32>(bytes.constData() + offset);
}

quint16 u16(const QByteArray& bytes, int offset)
{
    return qFromBigEndian<quint16>(bytes.constData() + offset);
}

// SQLite's variable-length integer at `offset`; nullopt past `end`.
std::optional<qint64> varint(const QByteArray& bytes, int& offset, int end)
{
    quint64 value = 0;
    for (int i = 0; i < 9; ++i) {
        if (offset >= end)
            return std::nullopt;
        const auto byte = static_cast<unsigned char>(bytes[offset++]);
        if (i == 8)
            return static_cast<qint64>((value << 8) | byte);
        value = (value << 7) | (byte & 0x7f);
        if (!(byte & 0x80))
            return static_cast<qint64>(value);
    }
    return std::nullopt;
}

// The values of one record (SQLite's record format); nullopt when it is malformed.
std::optional<QVariantList> decodeRecord(const QByteArray& record)
{
    const int end = static_cast<int>(record.size());
    int offset = 0;
    const auto headerSize = varint(record, offset, end);
    if (!headerSize || *headerSize < offset || *headerSize > end)
        return std::nullopt;
    std::vector<qint64> types;
    while (offset < *headerSize) {
        const auto type = varint(record, offset, int(*headerSize));
        if (!type)
            return std::nullopt;
        types.push_back(*type);
    }
    QVariantList values;
    int body = int(*headerSize);
    for (const qint64 type : types) {
        static constexpr int kIntegerBytes[] = {0, 1, 2, 3, 4, 6, 8};
        if (type == 0) {
            values << QVariant();
        } else if (type >= 1 && type <= 6) {
            const int n = kIntegerBytes[type];
            if (body + n > end)
                return std::nullopt;
            qint64 v = static_cast<signed char>(record[body]);
            for (int i = 1; i < n; ++i)
                v = (v << 8) | static_cast<unsigned char>(record[body + i]);
            values << QVariant(v);
            body += n;
        } else if (type == 7) {
            if (body + 8 > end)
                return std::nullopt;
            const quint64 bits = qFromBigEndian<quint64>(record.constData() + body);
            double v;
            std::memcpy(&v, &bits, sizeof v);
            values << QVariant(v);
            body += 8;
        } else if (type == 8 || type == 9) {
            values << QVariant(qint64(type - 8));
        } else if (type >= 12) {
            const qint64 n = (type - 12) / 2;
            if (n > end - body)
                return std::nullopt;
            const QByteArray bytes = record.mid(body, int(n));
            if (type % 2 == 0)
                values << QVariant(bytes);
            else
                values << QVariant(QString::fromUtf8(bytes));
            body += int(n);
        } else {
            return std::nullopt;
        }
    }
    return values;
}

} // namespace

PageSalvage::PageSalvage(CipherPages& pages) : m_pages(pages)
{
    const auto first = m_pages.page(1);
    m_headerReadable = first.has_value();
    findFreePages();
}

void PageSalvage::findFreePages()
{
    const quint32 count = m_pages.pageCount();
    const int perTrunk = m_pages.usableSize() / 4 - 2;
    const auto takeTrunk = [&](quint32 trunk, const QByteArray& page) {
        m_free.insert(trunk);
        const quint32 leaves = u32(page, 4);
        for (quint32 i = 0; i < leaves && int(i) < perTrunk; ++i)
            m_free.insert(u32(page, 8 + int(i) * 4));
        return u32(page, 0);
    };
    if (m_headerReadable) {
        // The free list as the header names it.
        const QByteArray header = *m_pages.page(1);
        quint32 trunk = u32(header, 32);
        for (quint32 steps = 0; trunk != 0 && trunk <= count && steps < count; ++steps) {
            if (m_free.contains(trunk))
                break;
            const auto page = m_pages.page(trunk);
            if (!page)
                break;
            trunk = takeTrunk(trunk, *page);
        }
        return;
    }
    // Without the header, trunk pages are known by their form: a next trunk and a count in
    // range, then only page numbers of the file. A page of a tree begins with its type, which
    // as a next trunk would lie far beyond any file of this size.
    for (quint32 n = 2; n <= count; ++n) {
        const auto page = m_pages.page(n);
        if (!page)
            continue;
        const quint32 next = u32(*page, 0);
        const quint32 leaves = u32(*page, 4);
        if (next > count || leaves == 0 || int(leaves) > perTrunk)
            continue;
        bool pageNumbers = true;
        for (quint32 i = 0; i < leaves && pageNumbers; ++i) {
            const quint32 leaf = u32(*page, 8 + int(i) * 4);
            pageNumbers = leaf >= 2 && leaf <= count;
        }
        if (pageNumbers)
            takeTrunk(n, *page);
    }
}

std::vector<PageSalvage::Row> PageSalvage::tableRows(quint32 root)
{
    std::vector<Row> rows;
    walk(root, rows, 0);
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return a.rowid < b.rowid; });
    return rows;
}

void PageSalvage::walk(quint32 number, std::vector<Row>& rows, int depth)
{
    if (number == 0 || number > m_pages.pageCount() || depth > kDeepestTree ||
        m_taken.contains(number))
        return;
    m_taken.insert(number);
    const auto page = m_pages.page(number);
    if (!page) {
        ++m_damagedPages;
        return;
    }
    const int header = number == 1 ? 100 : 0;
    const auto type = static_cast<unsigned char>((*page)[header]);
    if (type == kTableLeaf) {
        readLeaf(*page, header, rows);
        return;
    }
    if (type != kTableInterior)
        return;
    const int cells = u16(*page, header + 3);
    const int pointers = header + 12;
    for (int i = 0; i < cells && pointers + 2 * i + 2 <= m_pages.usableSize(); ++i) {
        const int cell = u16(*page, pointers + 2 * i);
        if (cell + 4 > m_pages.usableSize())
            continue;
        walk(u32(*page, cell), rows, depth + 1);
    }
    walk(u32(*page, header + 8), rows, depth + 1);
}

std::optional<QByteArray> PageSalvage::payload(const QByteArray& page, qint64 size, int start)
{
    const int usable = m_pages.usableSize();
    // How much of the payload the cell holds itself (SQLite's rule for table leaves).
    const qint64 most = usable - 35;
    const qint64 least = (qint64(usable - 12) * 32 / 255) - 23;
    qint64 local = size;
    if (size > most) {
        const qint64 k = least + (size - least) % (usable - 4);
        local = k <= most ? k : least;
    }
    if (start + local > usable || size < 0)
        return std::nullopt;
    QByteArray bytes = page.mid(start, int(local));
    if (local == size)
        return bytes;
    if (start + local + 4 > usable)
        return std::nullopt;
    quint32 next = u32(page, int(start + local));
    while (bytes.size() < size) {
        if (next == 0 || next > m_pages.pageCount() || m_taken.contains(next))
            return std::nullopt;
        m_taken.insert(next);
        const auto overflow = m_pages.page(next);
        if (!overflow) {
            ++m_damagedPages;
            return std::nullopt;
        }
        const qint64 part = std::min<qint64>(size - bytes.size(), usable - 4);
        bytes += overflow->mid(4, int(part));
        next = u32(*overflow, 0);
    }
    return bytes;
}

void PageSalvage::readLeaf(const QByteArray& page, int header, std::vector<Row>& rows)
{
    const int usable = m_pages.usableSize();
    const int cells = u16(page, header + 3);
    const int pointers = header + 8;
    for (int i = 0; i < cells && pointers + 2 * i + 2 <= usable; ++i) {
        int offset = u16(page, pointers + 2 * i);
        const auto size = varint(page, offset, usable);
        const auto rowid = varint(page, offset, usable);
        if (!size || !rowid) {
            ++m_damagedRows;
            continue;
        }
        const auto bytes = payload(page, *size, offset);
        const auto values = bytes ? decodeRecord(*bytes) : std::nullopt;
        if (!values) {
            ++m_damagedRows;
            continue;
        }
        rows.push_back({*rowid, *values});
    }
}

std::vector<quint32> PageSalvage::orphanRoots()
{
    QSet<quint32> candidates;
    QSet<quint32> referenced;
    for (quint32 n = 2; n <= m_pages.pageCount(); ++n) {
        if (m_taken.contains(n) || m_free.contains(n))
            continue;
        const auto page = m_pages.page(n);
        if (!page)
            continue;
        const auto type = static_cast<unsigned char>((*page)[0]);
        if (type != kTableLeaf && type != kTableInterior)
            continue;
        candidates.insert(n);
        if (type != kTableInterior)
            continue;
        const int cells = u16(*page, 3);
        for (int i = 0; i < cells && 12 + 2 * i + 2 <= m_pages.usableSize(); ++i) {
            const int cell = u16(*page, 12 + 2 * i);
            if (cell + 4 <= m_pages.usableSize())
                referenced.insert(u32(*page, cell));
        }
        referenced.insert(u32(*page, 8));
    }
    std::vector<quint32> roots;
    for (const quint32 n : candidates) {
        if (!referenced.contains(n))
            roots.push_back(n);
    }
    std::sort(roots.begin(), roots.end());
    return roots;
}
