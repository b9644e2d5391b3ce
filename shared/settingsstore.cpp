#include "shared/settingsstore.h"

#include "shared/database.h"
#include "shared/formatdt.h"

#include <QDebug>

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
    // The name is a bound parameter: a name from outside never changes the query. Both sides
    // are folded by the same rule, so every letter compares without regard to case.
    const auto rows = m_db.select(QStringLiteral("SELECT %1 FROM \"Parameters\" WHERE "
                                                 "casefold(cxn) = casefold(?) ORDER BY rowid "
                                                 "LIMIT 1")
                                      .arg(QLatin1StringView(column)),
                                  {sxn});
    if (rows.empty())
        return std::nullopt;
    return rows.front().value(0);
}

void SettingsStore::warn(const char* operation, const QString& sxn, const std::exception& e) const
{
    qWarning("SettingsStore::%s(\"%s\") on %s (%s) failed: %s", operation, qPrintable(sxn),
             qPrintable(m_db.fileName()), qPrintable(m_db.connectionName()), e.what());
}

bool SettingsStore::writeColumn(const char* operation, const QString& sxn, const char* column,
                                const QVariant& value)
{
    try {
        ensureTable();
        const auto rowid = m_db.selectValue(
            QStringLiteral("SELECT rowid FROM \"Parameters\" WHERE casefold(cxn) = casefold(?) "
                           "ORDER BY rowid LIMIT 1"),
            {sxn});
        const QLatin1StringView col(column);
        if (rowid) {
            m_db.exec(QStringLiteral("UPDATE \"Parameters\" SET %1 = ? WHERE rowid = ?").arg(col),
                      {value, *rowid});
        } else {
            m_db.exec(QStringLiteral("INSERT INTO \"Parameters\" (cxn, %1) VALUES (?, ?)").arg(col),
                      {sxn, value});
        }
        return true;
    } catch (const std::exception& e) {
        warn(operation, sxn, e);
        return false;
    }
}

bool SettingsStore::Param_Exists(const QString& sxn, SettingRead* outcome)
{
    return read("Param_Exists", sxn, "cxn", false, outcome, [](const QVariant&) { return true; });
}

template <typename T, typename Convert>
T SettingsStore::read(const char* operation, const QString& sxn, const char* column, const T& sxr,
                      SettingRead* outcome, Convert convert)
{
    // A failing database gives the caller its own fall-back, as an absent name does; the
    // outcome and the warning tell the two apart.
    try {
        const auto cell = readColumn(sxn, column);
        if (outcome)
            *outcome = !cell             ? SettingRead::Absent
                       : cell->isValid() ? SettingRead::Found
                                         : SettingRead::Empty;
        return cell ? convert(*cell) : sxr;
    } catch (const std::exception& e) {
        warn(operation, sxn, e);
        if (outcome)
            *outcome = SettingRead::Failed;
        return sxr;
    }
}

QString SettingsStore::GetParam_String(const QString& sxn, const QString& sxr, SettingRead* outcome)
{
    return read("GetParam_String", sxn, "cx1", sxr, outcome,
                [](const QVariant& v) { return v.isValid() ? v.toString() : QString(); });
}

bool SettingsStore::SetParam_String(const QString& sxn, const QString& sxv)
{
    return writeColumn("SetParam_String", sxn, "cx1", sxv);
}

int SettingsStore::GetParam_Integer(const QString& sxn, int sxr, SettingRead* outcome)
{
    return read("GetParam_Integer", sxn, "cx2", sxr, outcome, [](const QVariant& v) {
        return v.typeId() == QMetaType::LongLong ? static_cast<int>(v.toLongLong()) : 0;
    });
}

bool SettingsStore::SetParam_Integer(const QString& sxn, int sxv)
{
    return writeColumn("SetParam_Integer", sxn, "cx2", sxv);
}

double SettingsStore::GetParam_Float(const QString& sxn, double sxr, SettingRead* outcome)
{
    return read("GetParam_Float", sxn, "cx3", sxr, outcome, [](const QVariant& v) {
        return (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong) ? v.toDouble()
                                                                                      : 0.0;
    });
}

bool SettingsStore::SetParam_Float(const QString& sxn, double sxv)
{
    return writeColumn("SetParam_Float", sxn, "cx3", sxv);
}

bool SettingsStore::GetParam_Boolean(const QString& sxn, bool sxr, SettingRead* outcome)
{
    return read("GetParam_Boolean", sxn, "cx4", sxr, outcome, [](const QVariant& v) {
        return v.typeId() == QMetaType::LongLong && v.toLongLong() != 0;
    });
}

bool SettingsStore::SetParam_Boolean(const QString& sxn, bool sxv)
{
    return writeColumn("SetParam_Boolean", sxn, "cx4", sxv);
}

QDate SettingsStore::GetParam_Date(const QString& sxn, const QDate& sxr, SettingRead* outcome)
{
    return read("GetParam_Date", sxn, "cx5", sxr, outcome, [](const QVariant& v) {
        return FormatDT::parseDate(v.toString()).value_or(zeroDateTime().date());
    });
}

bool SettingsStore::SetParam_Date(const QString& sxn, const QDate& sxv)
{
    return writeColumn("SetParam_Date", sxn, "cx5", sxv);
}

QTime SettingsStore::GetParam_Time(const QString& sxn, const QTime& sxr, SettingRead* outcome)
{
    return read("GetParam_Time", sxn, "cx6", sxr, outcome, [](const QVariant& v) {
        return FormatDT::parseTime(v.toString()).value_or(QTime(0, 0));
    });
}

bool SettingsStore::SetParam_Time(const QString& sxn, const QTime& sxv)
{
    return writeColumn("SetParam_Time", sxn, "cx6", sxv);
}

QDateTime SettingsStore::GetParam_DateTime(const QString& sxn, const QDateTime& sxr,
                                           SettingRead* outcome)
{
    return read("GetParam_DateTime", sxn, "cx7", sxr, outcome, [](const QVariant& v) {
        return FormatDT::parseDateTime(v.toString()).value_or(zeroDateTime());
    });
}

bool SettingsStore::SetParam_DateTime(const QString& sxn, const QDateTime& sxv)
{
    return writeColumn("SetParam_DateTime", sxn, "cx7", sxv);
}

QString SettingsStore::GetParam_Memo(const QString& sxn, const QString& sxr, SettingRead* outcome)
{
    return read("GetParam_Memo", sxn, "cx8", sxr, outcome,
                [](const QVariant& v) { return v.isValid() ? v.toString() : QString(); });
}

bool SettingsStore::SetParam_Memo(const QString& sxn, const QString& sxv)
{
    return writeColumn("SetParam_Memo", sxn, "cx8", sxv);
}
