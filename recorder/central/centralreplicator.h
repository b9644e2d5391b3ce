#pragma once

#include "recorder/archive/archivepaths.h"
#include "recorder/archive/callrecordrow.h"
#include "recorder/archive/centraloutbox.h"
#include "shared/databasekey.h"

#include <QString>

class PgConnection;

// Sends the outbox to the central archive: the oldest entries in a batch, each entry's rows read
// from its day archive as they are now (each day archive opened once), upserted in one server
// transaction with one statement (the rows' columns as arrays) (a row already there
// is replaced, so a batch sent again changes nothing), and the entries removed only after the
// server committed. Entries are taken oldest first, so each row's changes arrive in their order.
// A failure of the server leaves every entry in the outbox for the next batch.
//
// A row that names a recording (C9, with its line in C12) brings the recording along when the
// server does not hold it yet: its audio is read from the attachment archive and checked
// against the SHA-256 stored with it (audio that no longer matches is not sent, with a
// warning), and sent with that hash. The audit trail needs no outbox, being append-only: the
// rows after the last one the server holds of this workstation are sent with their hashes and
// the hash of the row before each.
class CentralReplicator
{
public:
    static constexpr int kBatchEntries = 1000;

    // `mainDatabase`: the file of the audit trail; empty for none.
    CentralReplicator(CentralOutbox& outbox, const ArchivePaths& paths, const DatabaseKey& key,
                      QString workstation, QString mainDatabase = QString());

    struct Sent
    {
        int entries = 0; // removed from the outbox
        int rows = 0;    // upserted on the server
    };
    // One batch; throws PgError when the server fails (nothing is removed then).
    Sent sendBatch(PgConnection& conn, int maxEntries = kBatchEntries);
    // The audit rows the server does not hold yet, at most `limit` of them in one transaction;
    // how many were sent. Throws PgError when the server fails.
    int sendAuditRows(PgConnection& conn, int limit = 500);

private:
    // The rows that `refs`, entries of `day`, name, read from its day archive.
    std::vector<CallRecordRow> rowsOf(const QDate& day,
                                      const std::vector<CentralOutbox::Ref>& refs);
    // Sends the recording that `row` names when the server has none of that id yet.
    void sendRecording(PgConnection& conn, const CallRecordRow& row);

    CentralOutbox& m_outbox;
    const ArchivePaths& m_paths;
    DatabaseKey m_key;
    QString m_workstation;
    QString m_mainDatabase;
};
