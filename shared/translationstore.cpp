#include "shared/translationstore.h"

#include "shared/database.h"

#include <algorithm>

namespace TranslateTable {

const TableLayout& layout()
{
    static const TableLayout layout = {
        {QStringLiteral("C0"), FieldType::AnsiText, 10, QStringLiteral("ID")},
        {QStringLiteral("C1"), FieldType::Memo, 0, {}},
    };
    return layout;
}

} // namespace TranslateTable

QStringList splitTextLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString DreaptaStanga(const QString& sx)
{
    QString reversed = sx;
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

bool TranslationStore::open(Database& db)
{
    close();
    try {
        if (!db.isOpen()) {
            qWarning("translation table: the database %s is not open", qPrintable(db.fileName()));
            return false;
        }
        if (!db.tableExists(TranslateTable::kName)) {
            qWarning("translation table: no table \"%s\" in %s", qPrintable(TranslateTable::kName),
                     qPrintable(db.fileName()));
            return false;
        }
        QHash<QString, QStringList> rows;
        for (const QVariantList& row :
             db.select(QStringLiteral("SELECT C0, C1 FROM \"Translate\" ORDER BY rowid"))) {
            const QString id = row.value(0).toString();
            if (!rows.contains(id))
                rows.insert(id, splitTextLines(row.value(1).toString()));
        }
        m_rows = std::move(rows);
        m_open = true;
    } catch (const std::exception& e) {
        qWarning("translation table: reading %s: %s", qPrintable(db.fileName()), e.what());
    }
    return m_open;
}

void TranslationStore::close()
{
    m_open = false;
    m_rows.clear();
}

std::optional<QStringList> TranslationStore::linesOf(const QString& id) const
{
    if (!m_open)
        return std::nullopt;
    const auto it = m_rows.constFind(id);
    if (it == m_rows.cend())
        return std::nullopt;
    return *it;
}

QString TranslationStore::plainText(const QString& sx) const
{
    const auto lines = linesOf(sx);
    if (!lines)
        return {};
    const int k = m_state.language;
    return k >= 0 && k < lines->size() ? lines->at(k) : QString();
}

QString TranslationStore::GetTranslation(const QString& sx) const
{
    const QString result = plainText(sx);
    return m_state.forceRightToLeft ? DreaptaStanga(result) : result;
}

QString TranslationStore::GetTranslation(const QString& sx, const QStringList& values) const
{
    const QString filled = fillMarkers(plainText(sx), values);
    return m_state.forceRightToLeft ? DreaptaStanga(filled) : filled;
}

QString fillMarkers(const QString& text, const QStringList& values)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'%' && i + 1 < text.size() && text.at(i + 1) >= u'1' && text.at(i + 1) <= u'9') {
            const qsizetype index = text.at(i + 1).unicode() - u'1';
            if (index < values.size()) {
                out += values.at(index);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QStringList TranslationStore::languageNames() const
{
    return linesOf(TranslateTable::kLanguageNamesId).value_or(QStringList());
}
