#include "recorder/intake/callintake.h"

#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/dayarchive.h"
#include "recorder/archive/packtable.h"
#include "recorder/archive/recordids.h"
#include "recorder/core/recordercore.h"
#include "recorder/intake/calldetailline.h"
#include "recorder/intake/callmatching.h"
#include "shared/clock.h"
#include "shared/database.h"

#include <QFileInfo>

namespace {

struct CallType
{
    QString kind;  // C10
    int textIndex; // C8 from TextMesaje
};

std::optional<CallType> acceptedType(const QString& field11, const RunningConfig& config)
{
    if (field11 == u"1" && config.outgoing)
        return CallType{QStringLiteral("2"), 7};
    if (field11 == u"2" && config.incoming)
        return CallType{QStringLiteral("1"), 8};
    if (field11 == u"3" && config.intern)
        return CallType{QStringLiteral("3"), 9};
    return std::nullopt;
}

const QStringList kColumns = {QStringLiteral("C1"),  QStringLiteral("C2"),  QStringLiteral("C3"),
                              QStringLiteral("C4"),  QStringLiteral("C5"),  QStringLiteral("C6"),
                              QStringLiteral("C7"),  QStringLiteral("C8"),  QStringLiteral("C9"),
                              QStringLiteral("C10"), QStringLiteral("C11"), QStringLiteral("C12"),
                              QStringLiteral("CNP")};

} // namespace

void CallIntake::adaugaapel(const QString& s)
{
    try {
        const auto call = CallDetailLine::parse(s, m_core.clock().now());
        if (!call)
            return;
        const RunningConfig& config = m_core.config();
        const auto type = acceptedType(call->callType, config);
        if (!type)
            return;

        const QString kind = CallMatching::VerificaApel(config, call->extension, call->trunk);
        m_core.Evenimente(m_core.TextMesaje[kind.isEmpty() ? 19 : 18] + QStringLiteral(" : ") +
                          call->extension + QStringLiteral(" (") + call->trunk + u')');
        if (kind.isEmpty())
            return;

        const QString callText = m_core.TextMesaje[static_cast<size_t>(type->textIndex)];
        const auto window = CallMatching::searchWindow(call->time, call->durationTime,
                                                       config.searchM, config.searchP);
        const auto archive = m_core.paths().callArchive(call->date);
        DatabaseConnections& db = m_core.connections();
        bool trimNeeded = false;
        const auto countTrim = [&] {
            const auto count =
                db.main.selectValue(QStringLiteral("SELECT count(*) FROM \"Records\""));
            if (count && LiveTableTrim::trimNeeded(count->toLongLong(), config.monitorRows))
                trimNeeded = true;
        };

        std::vector<CallMatching::FoundRecording> found;
        if (QFileInfo::exists(archive.file)) {
            m_core.repair().run(db.log3, [&] {
                found.clear();
                if (DayArchive::openForReading(db.log3, archive.file, archive.table))
                    found = CallMatching::recordingsForCall(db.log3, archive.table, window, kind,
                                                            call->extension, call->trunk);
            });
        }

        // The call data that a merge writes into a recording's row.
        const QString merge =
            QStringLiteral(" SET C3 = CASE WHEN ? THEN ? ELSE C3 END, C4 = ?, C5 = ?, C6 = ?, "
                           "C8 = ?, C10 = ? WHERE C9 = ?");
        const auto mergeParams = [&](const QString& recordingId) {
            return QVariantList{kind == u"6",   call->extension, call->number, call->trunk,
                                call->duration, callText,        type->kind,   recordingId};
        };

        if (!found.empty()) {
            bool changed = false;
            for (const auto& recording : found) {
                try {
                    db.main.exec(QStringLiteral("UPDATE \"Records\"") + merge,
                                 mergeParams(recording.recordingId));
                    if (db.main.changes() > 0) {
                        changed = true;
                        countTrim();
                    }
                } catch (const std::exception&) {
                    // One row failing leaves the others to be merged.
                }
            }
            if (changed && onRecordsChanged)
                onRecordsChanged();
            m_core.repair().run(db.log3, [&] {
                if (!DayArchive::openForReading(db.log3, archive.file, archive.table))
                    return;
                Transaction t(db.log3);
                for (const auto& recording : found)
                    db.log3.exec(QStringLiteral("UPDATE ") + quoteIdentifier(archive.table) + merge,
                                 mergeParams(recording.recordingId));
                t.commit();
            });
        } else {
            // A new call record, in the live table and, with the same key, in the day archive
            // (created with its table when missing, so that no call is lost).
            const QString cnp = m_core.ids().CodRec();
            const QVariantList row{
                call->date, call->time, call->extension, call->number, call->trunk, call->duration,
                QString(),  callText,   QString(),       type->kind,   true,        QString(),
                cnp};
            try {
                DayArchive::replaceRow(db.main, ArchiveSchema::kRecordsTable, QStringLiteral("CNP"),
                                       cnp, kColumns, row);
                countTrim();
                if (onRecordsChanged)
                    onRecordsChanged();
            } catch (const std::exception&) {
            }
            m_core.repair().run(db.log1, [&] {
                DayArchive::openForWriting(db.log1, archive.file, archive.table,
                                           ArchiveSchema::callRecord());
                DayArchive::replaceRow(db.log1, archive.table, QStringLiteral("CNP"), cnp, kColumns,
                                       row);
            });
        }
        db.log3.close();
        db.log1.close();
        if (trimNeeded && PackTable(db.main, config.monitorRows) > 0 && onRecordsChanged)
            onRecordsChanged();
    } catch (const std::exception&) {
        m_core.connections().log3.close();
        m_core.connections().log1.close();
    }
}
