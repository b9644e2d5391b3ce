#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <optional>

class Database;

// What a read found: a value in the column of the asked type, a row whose column of that type
// is empty, no row, or no answer because the database failed.
enum class SettingRead
{
    Found,
    Empty,
    Absent,
    Failed,
};

// Typed name/value settings in the table "Parameters" of the main database, shared by the
// recorder and the launcher. One row per name; names are compared without regard to case by
// Unicode case folding on both sides (the SQL function casefold of Database), so "Setări" and
// "SETĂRI" are one setting; the stored name keeps the spelling of its first write. Only the
// column of the value's type is filled. Nothing is cached: every read goes to the table.
//
// Reads return `sxr` when the name is absent. A present row whose column of the asked type is
// empty gives that type's zero value; its outcome is Empty, so that a reader can tell a stored
// 0 (or false, or empty text) from a row that holds no value of its type. When the database fails
// (a damaged page, a closed connection) a read also returns `sxr` and Param_Exists false, as
// callers that only know the published operations expect; the failure is written as a warning with
// the setting's name and the database, and a caller that needs to tell "absent" from "failed"
// passes `outcome`. A damaged file is also remembered on the connection (Database::damageReported),
// for its owner to have it repaired. Writes return false when anything failed, with a warning; the
// row is then unchanged.
class SettingsStore
{
public:
    static const QString kTable;

    explicit SettingsStore(Database& db) : m_db(db) {}

    bool Param_Exists(const QString& sxn, SettingRead* outcome = nullptr);

    QString GetParam_String(const QString& sxn, const QString& sxr, SettingRead* outcome = nullptr);
    bool SetParam_String(const QString& sxn, const QString& sxv);
    int GetParam_Integer(const QString& sxn, int sxr, SettingRead* outcome = nullptr);
    bool SetParam_Integer(const QString& sxn, int sxv);
    double GetParam_Float(const QString& sxn, double sxr, SettingRead* outcome = nullptr);
    bool SetParam_Float(const QString& sxn, double sxv);
    bool GetParam_Boolean(const QString& sxn, bool sxr, SettingRead* outcome = nullptr);
    bool SetParam_Boolean(const QString& sxn, bool sxv);
    QDate GetParam_Date(const QString& sxn, const QDate& sxr, SettingRead* outcome = nullptr);
    bool SetParam_Date(const QString& sxn, const QDate& sxv);
    QTime GetParam_Time(const QString& sxn, const QTime& sxr, SettingRead* outcome = nullptr);
    bool SetParam_Time(const QString& sxn, const QTime& sxv);
    QDateTime GetParam_DateTime(const QString& sxn, const QDateTime& sxr,
                                SettingRead* outcome = nullptr);
    bool SetParam_DateTime(const QString& sxn, const QDateTime& sxv);
    QString GetParam_Memo(const QString& sxn, const QString& sxr, SettingRead* outcome = nullptr);
    bool SetParam_Memo(const QString& sxn, const QString& sxv);

    // The zero date-time that an empty date, time or date-time column reads as.
    static QDateTime zeroDateTime();

private:
    void ensureTable();
    // The type column of the first row with this name; nullopt when there is no row. A row
    // whose column is empty gives an invalid QVariant. Throws when the database fails.
    std::optional<QVariant> readColumn(const QString& sxn, const char* column);
    template <typename T, typename Convert>
    T read(const char* operation, const QString& sxn, const char* column, const T& sxr,
           SettingRead* outcome, Convert convert);
    bool writeColumn(const char* operation, const QString& sxn, const char* column,
                     const QVariant& value);
    void warn(const char* operation, const QString& sxn, const std::exception& e) const;

    Database& m_db;
};
