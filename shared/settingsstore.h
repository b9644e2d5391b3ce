#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <optional>

class Database;

// Typed name/value settings in the table "Parameters" of the main database, shared by the
// recorder and the launcher. One row per name (names compared without regard to case; the
// stored name keeps the spelling of its first write); only the column of the value's type is
// filled. Nothing is cached: every read goes to the table.
//
// Reads return `sxr` when the name is absent, and also when the database fails. A present row
// whose column of the asked type is empty gives that type's zero value. Writes return false
// when anything failed; the row is then unchanged.
class SettingsStore
{
public:
    static const QString kTable;

    explicit SettingsStore(Database& db) : m_db(db) {}

    bool Param_Exists(const QString& sxn);

    QString GetParam_String(const QString& sxn, const QString& sxr);
    bool SetParam_String(const QString& sxn, const QString& sxv);
    int GetParam_Integer(const QString& sxn, int sxr);
    bool SetParam_Integer(const QString& sxn, int sxv);
    double GetParam_Float(const QString& sxn, double sxr);
    bool SetParam_Float(const QString& sxn, double sxv);
    bool GetParam_Boolean(const QString& sxn, bool sxr);
    bool SetParam_Boolean(const QString& sxn, bool sxv);
    QDate GetParam_Date(const QString& sxn, const QDate& sxr);
    bool SetParam_Date(const QString& sxn, const QDate& sxv);
    QTime GetParam_Time(const QString& sxn, const QTime& sxr);
    bool SetParam_Time(const QString& sxn, const QTime& sxv);
    QDateTime GetParam_DateTime(const QString& sxn, const QDateTime& sxr);
    bool SetParam_DateTime(const QString& sxn, const QDateTime& sxv);
    QString GetParam_Memo(const QString& sxn, const QString& sxr);
    bool SetParam_Memo(const QString& sxn, const QString& sxv);

    // The zero date-time that an empty date, time or date-time column reads as.
    static QDateTime zeroDateTime();

private:
    void ensureTable();
    // The type column of the first row with this name; nullopt when there is no row. A row
    // whose column is empty gives an invalid QVariant.
    std::optional<QVariant> readColumn(const QString& sxn, const char* column);
    template <typename T, typename Convert>
    T read(const QString& sxn, const char* column, const T& sxr, Convert convert);
    bool writeColumn(const QString& sxn, const char* column, const QVariant& value);

    Database& m_db;
};
