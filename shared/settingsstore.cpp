#include "shared/settingsstore.h"

#include "shared/database.h"
#include "shared/formatdt.h"

const QString SettingsStore::kTable = QStringLiteral("Parameters");

namespace {

const TableLayout& parametersLayout()
{
    static const TableLayout layout = {
        {QStringLiteral("cxn"), FieldType::WideText, 250, {}},
        {QStringLiteral("cx1"), FieldType::WideText, 250, QStringLiteral("String")},
        {QStringLiteral("cx2"), FieldType::Integer, 0, QStringLiteral("Integer")},
        {QStringLiteral("cx3"), FieldType::Float, 0, QStringLiteral("Float")},
        {QStringLiteral("cx4"), FieldType::Boolean, 0, QStringLiteral("Boolean")},
        {QStringLiteral("cx5"), FieldType::Date, 0, QStringLiteral("Date")},
        {QStringLiteral("cx6"), FieldType::Time, 0, QStringLiteral("Time")},
        {QStringLiteral("cx7"), FieldType::DateTime, 0, QStringLiteral("DateTime")},
        {QStringLiteral("cx8"), FieldType::Memo, 0, QStringLiteral("Memo")},
    };
    return layout;
}

} // namespace

QDateTime SettingsStore::zeroDateTime()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

void SettingsStore::ensureTable()
{
    m_db.ensureTable(kTable, parametersLayout());
}

std::optional<QVariant> SettingsStore::readColumn(const QString& sxn, const char* column)
{
    ensureTable();
    // The name is a bound parameter: a name from outside never changes the query.
    const auto rows = m_db.select(QStringLiteral("SELECT %1 FROM \"Parameters\" WHERE UPPER(cxn) "
                                                 "= ? ORDER BY rowid LIMIT 1")
                                      .arg(QLatin1StringView(column)),
                                  {sxn.toUpper()});
    if (rows.empty())
        return std::nullopt;
    return rows.front().value(0);
}

bool SettingsStore::writeColumn(const QString& sxn, const char* column, const QVariant& value)
{
    try {
        ensureTable();
        const auto rowid = m_db.selectValue(
            QStringLiteral("SELECT rowid FROM \"Parameters\" WHERE UPPER(cxn) = ? ORDER BY "
                           "rowid LIMIT 1"),
            {sxn.toUpper()});
        const QLatin1StringView col(column);
        if (rowid) {
            m_db.exec(QStringLiteral("UPDATE \"Parameters\" SET %1 = ? WHERE rowid = ?").arg(col),
                      {value, *rowid});
        } else {
            m_db.exec(QStringLiteral("INSERT INTO \"Parameters\" (cxn, %1) VALUES (?, ?)").arg(col),
                      {sxn, value});
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool SettingsStore::Param_Exists(const QString& sxn)
{
    try {
        return readColumn(sxn, "cxn").has_value();
    } catch (const std::exception&) {
        return false;
    }
}

template <typename T, typename Convert>
T SettingsStore::read(const QString& sxn, const char* column, const T& sxr, Convert convert)
{
    // The database failing counts as an absent name: the caller gets its own fall-back.
    try {
        const auto cell = readColumn(sxn, column);
        return cell ? convert(*cell) : sxr;
    } catch (const std::exception&) {
        return sxr;
    }
}

QString SettingsStore::GetParam_String(const QString& sxn, const QString& sxr)
{
    return read(sxn, "cx1", sxr,
                [](const QVariant& v) { return v.isValid() ? v.toString() : QString(); });
}

bool SettingsStore::SetParam_String(const QString& sxn, const QString& sxv)
{
    return writeColumn(sxn, "cx1", sxv);
}

int SettingsStore::GetParam_Integer(const QString& sxn, int sxr)
{
    return read(sxn, "cx2", sxr, [](const QVariant& v) {
        return v.typeId() == QMetaType::LongLong ? static_cast<int>(v.toLongLong()) : 0;
    });
}

bool SettingsStore::SetParam_Integer(const QString& sxn, int sxv)
{
    return writeColumn(sxn, "cx2", sxv);
}

double SettingsStore::GetParam_Float(const QString& sxn, double sxr)
{
    return read(sxn, "cx3", sxr, [](const QVariant& v) {
        return (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong) ? v.toDouble()
                                                                                      : 0.0;
    });
}

bool SettingsStore::SetParam_Float(const QString& sxn, double sxv)
{
    return writeColumn(sxn, "cx3", sxv);
}

bool SettingsStore::GetParam_Boolean(const QString& sxn, bool sxr)
{
    return read(sxn, "cx4", sxr, [](const QVariant& v) {
        return v.typeId() == QMetaType::LongLong && v.toLongLong() != 0;
    });
}

bool SettingsStore::SetParam_Boolean(const QString& sxn, bool sxv)
{
    return writeColumn(sxn, "cx4", sxv);
}

QDate SettingsStore::GetParam_Date(const QString& sxn, const QDate& sxr)
{
    return read(sxn, "cx5", sxr, [](const QVariant& v) {
        return FormatDT::parseDate(v.toString()).value_or(zeroDateTime().date());
    });
}

bool SettingsStore::SetParam_Date(const QString& sxn, const QDate& sxv)
{
    return writeColumn(sxn, "cx5", sxv);
}

QTime SettingsStore::GetParam_Time(const QString& sxn, const QTime& sxr)
{
    return read(sxn, "cx6", sxr, [](const QVariant& v) {
        return FormatDT::parseTime(v.toString()).value_or(QTime(0, 0));
    });
}

bool SettingsStore::SetParam_Time(const QString& sxn, const QTime& sxv)
{
    return writeColumn(sxn, "cx6", sxv);
}

QDateTime SettingsStore::GetParam_DateTime(const QString& sxn, const QDateTime& sxr)
{
    return read(sxn, "cx7", sxr, [](const QVariant& v) {
        return FormatDT::parseDateTime(v.toString()).value_or(zeroDateTime());
    });
}

bool SettingsStore::SetParam_DateTime(const QString& sxn, const QDateTime& sxv)
{
    return writeColumn(sxn, "cx7", sxv);
}

QString SettingsStore::GetParam_Memo(const QString& sxn, const QString& sxr)
{
    return read(sxn, "cx8", sxr,
                [](const QVariant& v) { return v.isValid() ? v.toString() : QString(); });
}

bool SettingsStore::SetParam_Memo(const QString& sxn, const QString& sxv)
{
    return writeColumn(sxn, "cx8", sxv);
}
