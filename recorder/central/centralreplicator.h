#pragma once

#include "recorder/archive/archivepaths.h"
#include "recorder/archive/callrecordrow.h"
#include "recorder/archive/centraloutbox.h"
#include "shared/databasekey.h"

#include <QString>

class PgConnection;

// Sends the outbox to the central archive: the oldest entries in a batch, each entry's rows read
// from its day archive as they are now, upserted in one server transaction (a row already there
// is replaced, so a batch sent again changes nothing), and the entries removed only after the
// server committed. Entries are taken oldest first, so each row's changes arrive in their order.
// A failure of the server leaves every entry in the outbox for the next batch.
class CentralReplicator
{
public:
    static constexpr int kBatchEntries = 200;

    CentralReplicator(CentralOutbox& outbox, const ArchivePaths& paths, const DatabaseKey& key,
                      QString workstation);

    struct Sent
    {
        int entries = 0; // removed from the outbox
        int rows = 0;    // upserted on the server
    };
    // One batch; throws PgError when the server fails (nothing is removed then).
    Sent sendBatch(PgConnection& conn, int maxEntries = kBatchEntries);

private:
    std::vector<CallRecordRow> rowsOf(const CentralOutbox::Ref& ref);

    CentralOutbox& m_outbox;
    const ArchivePaths& m_paths;
    DatabaseKey m_key;
    QString m_workstation;
};
