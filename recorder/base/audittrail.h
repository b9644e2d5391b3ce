#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

class Clock;
class Database;

// What the audit trail records. The texts are stored as they stand here; the audit window
// shows each in the interface language.
namespace AuditAction {
inline const QString Login = QStringLiteral("login");
inline const QString Logout = QStringLiteral("logout");
inline const QString FailedLogin = QStringLiteral("failed login");
inline const QString LoginWithoutRights = QStringLiteral("login without rights");
inline const QString Language = QStringLiteral("language");
inline const QString Playback = QStringLiteral("playback");
inline const QString Save = QStringLiteral("save");
inline const QString Export = QStringLiteral("export");
inline const QString Options = QStringLiteral("options");
inline const QString Users = QStringLiteral("users");
inline const QString Retention = QStringLiteral("retention");
inline const QString Translations = QStringLiteral("translations");
inline const QString Restart = QStringLiteral("restart");
inline const QString Note = QStringLiteral("note");
inline const QString EvidenceHold = QStringLiteral("evidence hold");
inline const QString EvidenceHoldLifted = QStringLiteral("evidence hold lifted");
// "Reascultă": a line's conversation in progress played back.
inline const QString Recall = QStringLiteral("recall");
} // namespace AuditAction

// One row of the audit trail.
struct AuditRow
{
    qint64 seq = 0; // 1, 2, 3 ... in the order written
    QString time;   // "yyyy-MM-dd hh:mm:ss", local time
    QString user;   // login name (display name when the login name is empty)
    QString action; // one of AuditAction
    QString object; // record id, recording id, file name, setting name ...
    QString hash;   // SHA-256 (hex) over the previous row's hash and this row's content
};

// Who did what, kept in the main database's table "AuditTrail": append-only (triggers refuse
// every UPDATE and DELETE), and chained: each row's hash covers its own content and the hash
// of the row before it, and the setting "Audit trail head" holds the number and hash of the
// last row. A row altered, removed from the middle or from the end is therefore evident to
// verify(), even when somebody with the database key dropped the triggers. Somebody with the
// key can still rewrite the whole chain and the head; so each new head is also witnessed
// outside the database (AuditWitness), and verifyWitnesses() compares the chain with them.
class AuditTrail
{
public:
    static inline const QString kTable = QStringLiteral("AuditTrail");
    static inline const QString kHeadSetting = QStringLiteral("Audit trail head");

    // How the chain is broken.
    enum class Break
    {
        None,
        Missing,    // a row is missing: `detail` is its number
        OutOfOrder, // the rows' numbers go back
        Changed,    // the row's content, or the row before it, was changed
        EndRemoved, // the last rows were removed: `detail` is the row the head names
    };

    struct Verification
    {
        bool intact = true;
        qint64 rows = 0;
        // The first row that does not fit the chain (0 when intact).
        qint64 brokenAt = 0;
        Break kind = Break::None;
        QString detail;
        // The break in English, as the admin tool prints it.
        QString reason;
    };

    AuditTrail(Database& mainDatabase, const Clock& clock);

    // Creates the table and its triggers when missing.
    void ensureTable();
    // Appends one row, hash and head in one transaction, and witnesses the new head. False,
    // with a warning, when it could not be stored; the trail stays as it was.
    bool append(const QString& user, const QString& action, const QString& object);
    // Stores the row and the head as append() does, without witnessing it: for a change
    // that is stored together with its row in the caller's transaction, which witnesses the
    // row once that transaction is committed. nullopt, with a warning, when it failed.
    std::optional<AuditRow> store(const QString& user, const QString& action,
                                  const QString& object);
    // Witnesses a stored row's head outside the database (AuditWitness).
    void witness(const AuditRow& row) const;

    // The rows of the days `from` to `to` (either may be null: no bound), oldest first, at
    // most `limit` of them after the row `afterSeq`.
    std::vector<AuditRow> rows(const QDate& from, const QDate& to, qint64 afterSeq = 0,
                               int limit = 1000) const;
    Verification verify() const;

    // How the chain compares with the heads witnessed outside the database.
    struct WitnessCheck
    {
        enum class Kind
        {
            Fits,          // every witnessed head is a row of the chain, with its hash
            Rewritten,     // a witnessed row has another hash now: rows were rewritten
            Removed,       // a witnessed row is no longer there: rows were removed
            NoWitnessFile, // the chain has rows, and the witness file is gone
        };
        Kind kind = Kind::Fits;
        QString file;
        qint64 witnessed = 0;       // heads read from the file
        qint64 unreadableLines = 0; // lines of the file that are no head
        qint64 notFitting = 0;      // witnessed heads that the chain does not fit
        // The first witnessed head that does not fit (file order).
        qint64 seq = 0;
        QString hash;
        QString time;
        // Rows after the last witnessed one: written by a program that did not witness yet,
        // or whose witness a crash right after the row cut off.
        qint64 rowsAfterLastWitness = 0;
        QString reason; // in English, as the admin tool prints it; empty when it fits
    };
    WitnessCheck verifyWitnesses() const;

    static QString chainHash(const QString& previousHash, const AuditRow& row);
    static inline const QString kFirstPrevious = QString(64, u'0');

private:
    Database& m_db;
    const Clock& m_clock;
};
