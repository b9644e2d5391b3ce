#include "recorder/base/audittrail.h"

#include "recorder/base/auditwitness.h"
#include "shared/clock.h"
#include "shared/database.h"
#include "shared/formatdt.h"
#include "shared/guarded.h"
#include "shared/settingsstore.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

const QString kColumns = QStringLiteral("Seq, Time, UserName, Action, Object, Hash");

AuditRow rowOf(const QVariantList& values)
{
    AuditRow row;
    row.seq = values.value(0).toLongLong();
    row.time = values.value(1).toString();
    row.user = values.value(2).toString();
    row.action = values.value(3).toString();
    row.object = values.value(4).toString();
    row.hash = values.value(5).toString();
    return row;
}

// Each field with its length in front, so that no two rows hash the same bytes.
void addField(QByteArray& bytes, const QString& field)
{
    const QByteArray utf8 = field.toUtf8();
    bytes += QByteArray::number(utf8.size()) + ':' + utf8 + '\n';
}

// "seq hash" of the last row, as the head setting holds it.
QString headText(qint64 seq, const QString& hash)
{
    return QString::number(seq) + u' ' + hash;
}

} // namespace

AuditTrail::AuditTrail(Database& mainDatabase, const Clock& clock)
    : m_db(mainDatabase), m_clock(clock)
{}

void AuditTrail::ensureTable()
{
    const QString table = quoteIdentifier(kTable);
    m_db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Seq INTEGER PRIMARY KEY, Time TEXT "
                             "NOT NULL, UserName TEXT NOT NULL, Action TEXT NOT NULL, Object "
                             "TEXT NOT NULL, Hash TEXT NOT NULL)")
                  .arg(table));
    for (const char* what : {"UPDATE", "DELETE"}) {
        const QString verb = QString::fromLatin1(what);
        m_db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 BEFORE %2 ON %3 BEGIN SELECT "
                                 "RAISE(ABORT, 'the audit trail is append-only'); END")
                      .arg(quoteIdentifier(kTable + QStringLiteral(" no ") + verb.toLower()), verb,
                           table));
    }
}

QString AuditTrail::chainHash(const QString& previousHash, const AuditRow& row)
{
    QByteArray bytes = previousHash.toLatin1() + '\n';
    addField(bytes, QString::number(row.seq));
    addField(bytes, row.time);
    addField(bytes, row.user);
    addField(bytes, row.action);
    addField(bytes, row.object);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool AuditTrail::append(const QString& user, const QString& action, const QString& object)
{
    const std::optional<AuditRow> row = store(user, action, object);
    // Witnessed once it is stored: a witness of a row that was never stored would show a
    // removal that did not happen.
    if (row)
        witness(*row);
    return row.has_value();
}

void AuditTrail::witness(const AuditRow& row) const
{
    AuditWitness::witness(AuditWitness::fileBeside(m_db.fileName()), m_db.fileName(),
                          {row.seq, row.hash, row.time});
}

std::optional<AuditRow> AuditTrail::store(const QString& user, const QString& action,
                                          const QString& object)
{
    AuditRow row;
    const bool stored = guarded("audit trail: appending a row", [&] {
        ensureTable();
        Transaction transaction(m_db);
        const auto last = m_db.select(QStringLiteral("SELECT Seq, Hash FROM %1 ORDER BY Seq "
                                                     "DESC LIMIT 1")
                                          .arg(quoteIdentifier(kTable)));
        row.seq = last.empty() ? 1 : last.front().value(0).toLongLong() + 1;
        const QDateTime now = m_clock.now();
        row.time = FormatDT::date(now.date()) + u' ' + FormatDT::time(now.time());
        row.user = user;
        row.action = action;
        row.object = object;
        row.hash = chainHash(last.empty() ? kFirstPrevious : last.front().value(1).toString(), row);
        m_db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?)")
                      .arg(quoteIdentifier(kTable), kColumns),
                  {row.seq, row.time, row.user, row.action, row.object, row.hash});
        if (!SettingsStore(m_db).SetParam_String(kHeadSetting, headText(row.seq, row.hash)))
            throw std::runtime_error("the head of the chain could not be stored");
        transaction.commit();
    });
    if (!stored)
        return std::nullopt;
    return row;
}

std::vector<AuditRow> AuditTrail::rows(const QDate& from, const QDate& to, qint64 afterSeq,
                                       int limit) const
{
    std::vector<AuditRow> found;
    if (!m_db.tableExists(kTable))
        return found;
    // The times are "yyyy-MM-dd hh:mm:ss": a day's rows sort between its date and the next.
    QString sql =
        QStringLiteral("SELECT %1 FROM %2 WHERE Seq > ?").arg(kColumns, quoteIdentifier(kTable));
    QVariantList params{afterSeq};
    if (from.isValid()) {
        sql += QStringLiteral(" AND Time >= ?");
        params << FormatDT::date(from);
    }
    if (to.isValid()) {
        sql += QStringLiteral(" AND Time < ?");
        params << FormatDT::date(to.addDays(1));
    }
    sql += QStringLiteral(" ORDER BY Seq LIMIT ?");
    params << limit;
    for (const QVariantList& values : m_db.select(sql, params))
        found.push_back(rowOf(values));
    return found;
}

AuditTrail::Verification AuditTrail::verify() const
{
    Verification result;
    const auto broken = [&](qint64 seq, Break kind, const QString& detail, const QString& reason) {
        result.intact = false;
        result.brokenAt = seq;
        result.kind = kind;
        result.detail = detail;
        result.reason = reason;
        return result;
    };
    QString previous = kFirstPrevious;
    qint64 expected = 1;
    if (m_db.tableExists(kTable)) {
        // Read in pages, so that a long trail is not held in memory at once.
        qint64 after = 0;
        for (;;) {
            const auto page = m_db.select(
                QStringLiteral("SELECT %1 FROM %2 WHERE Seq > ? ORDER BY Seq LIMIT 5000")
                    .arg(kColumns, quoteIdentifier(kTable)),
                {after});
            if (page.empty())
                break;
            for (const QVariantList& values : page) {
                const AuditRow row = rowOf(values);
                if (row.seq > expected)
                    return broken(expected, Break::Missing, QString::number(expected),
                                  QStringLiteral("row %1 is missing").arg(expected));
                if (row.seq != expected)
                    return broken(expected, Break::OutOfOrder, {},
                                  QStringLiteral("rows out of order"));
                if (chainHash(previous, row) != row.hash)
                    return broken(row.seq, Break::Changed, {},
                                  QStringLiteral("its content or the row before it was changed"));
                previous = row.hash;
                after = row.seq;
                ++expected;
                ++result.rows;
            }
        }
    }
    SettingsStore settings(m_db);
    const QString head = settings.GetParam_String(kHeadSetting, QString());
    if (result.rows == 0 && head.isEmpty())
        return result;
    if (head != headText(result.rows, previous)) {
        const QString named = head.section(u' ', 0, 0);
        return broken(result.rows + 1, Break::EndRemoved, named,
                      QStringLiteral("the last rows were removed (the head of the chain names %1)")
                          .arg(named));
    }
    return result;
}

AuditTrail::WitnessCheck AuditTrail::verifyWitnesses() const
{
    WitnessCheck check;
    check.file = AuditWitness::fileBeside(m_db.fileName());
    const bool haveTable = m_db.tableExists(kTable);
    const qint64 lastRow =
        haveTable ? m_db.selectValue(QStringLiteral("SELECT ifnull(max(Seq), 0) FROM %1")
                                         .arg(quoteIdentifier(kTable)))
                        ->toLongLong()
                  : 0;
    QFile file(check.file);
    if (check.file.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        if (lastRow > 0) {
            check.kind = WitnessCheck::Kind::NoWitnessFile;
            check.rowsAfterLastWitness = lastRow;
            check.reason = QStringLiteral("the witness file %1 is missing").arg(check.file);
        }
        return check;
    }
    constexpr qint64 kLongestLine = 256;
    qint64 lastWitnessed = 0;
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine(kLongestLine);
        if (!bytes.endsWith('\n') && !file.atEnd()) {
            // Longer than any head: skipped to its end.
            while (!file.atEnd() && !file.readLine(kLongestLine).endsWith('\n')) {
            }
            ++check.unreadableLines;
            continue;
        }
        const auto head = AuditWitness::parseLine(QString::fromUtf8(bytes));
        if (!head) {
            if (!bytes.trimmed().isEmpty())
                ++check.unreadableLines;
            continue;
        }
        ++check.witnessed;
        lastWitnessed = std::max(lastWitnessed, head->seq);
        const auto hash = haveTable
                              ? m_db.selectValue(QStringLiteral("SELECT Hash FROM %1 WHERE Seq = ?")
                                                     .arg(quoteIdentifier(kTable)),
                                                 {head->seq})
                              : std::nullopt;
        if (hash && hash->toString() == head->hash)
            continue;
        if (++check.notFitting > 1)
            continue;
        check.kind = hash ? WitnessCheck::Kind::Rewritten : WitnessCheck::Kind::Removed;
        check.seq = head->seq;
        check.hash = head->hash;
        check.time = head->time;
    }
    check.rowsAfterLastWitness = std::max<qint64>(0, lastRow - lastWitnessed);
    if (check.kind == WitnessCheck::Kind::Rewritten || check.kind == WitnessCheck::Kind::Removed)
        check.reason =
            QStringLiteral("row %1, witnessed at %2, %3 (%4 witnessed heads do not fit)")
                .arg(check.seq)
                .arg(check.time, check.kind == WitnessCheck::Kind::Rewritten
                                     ? QStringLiteral("has another hash now: rows up to it were "
                                                      "rewritten")
                                     : QStringLiteral("is no longer there: rows were removed"))
                .arg(check.notFitting);
    return check;
}
