#include "recorder/archive/annotationarchive.h"
#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/base/audittrail.h"
#include "recorder/base/eventlog.h"
#include "recorder/browser/calllistcolumns.h"
#include "recorder/browser/calllistmodel.h"
#include "recorder/core/callannotations.h"
#include "recorder/core/recorderengine.h"
#include "recorder/users/usersession.h"
#include "shared/database.h"
#include "shared/passwordhash.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Outcome = CallAnnotations::Outcome;

// Notes and evidence holds in the running recorder: written through the engine for the user
// logged in, shown by the call list, found by the filter, audited, kept across a restart.
class AnnotationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase(true);
        create();
        const std::pair<const char*, const char*> users[] = {
            {"ana", "User"}, {"sam", "Supervisor"}, {"adm", "Administrator"}};
        int id = 1;
        for (const auto& [name, rights] : users)
            main().exec(QStringLiteral("INSERT INTO \"Users\" (C0, C1, C2, C3, C4, C5, CNP) "
                                       "VALUES (?, ?, ?, ?, '', 0, ?)"),
                        {QString::fromLatin1(name), PasswordHash::hash(QStringLiteral("pw")),
                         QString::fromLatin1(rights), QString::fromLatin1(name),
                         QString::number(id++)});
        row.c1 = QDate(2024, 3, 14);
        row.c2 = QTime(9, 30);
        row.c3 = QStringLiteral("105");
        row.c4 = QStringLiteral("0722111222");
        row.c10 = QStringLiteral("1");
        row.c11 = true;
        row.cnp = QStringLiteral("2024031409300000000000001");
        ASSERT_TRUE(engine->writer().putLive(row));
        engine->writer().putInDayArchive(row.c1, row);
        engine->writer().finish();
        start();
    }

    void create()
    {
        engine =
            std::make_unique<RecorderEngine>(clock, folder.path(), [] { return QStringList(); });
        QString error;
        ASSERT_TRUE(engine->create(&error)) << qPrintable(error);
    }
    void start()
    {
        engine->core().IdleSeen = true;
        engine->core().TMStartTimer();
        ASSERT_TRUE(engine->core().StartupDone);
    }
    Database& main() { return engine->core().connections().main; }
    bool login(const QString& name)
    {
        if (!engine->core().user().nobody())
            engine->session().Action2Execute();
        return engine->session().Action1Execute([=] {
            return LoginEntry{name, QStringLiteral("pw"), true};
        });
    }
    QString listText(int role, int column = CallListColumns::C1)
    {
        CallListModel& list = engine->callList();
        const int at = list.rowOfRecord(row.cnp);
        return at < 0 ? QString() : list.data(list.index(at, column), role).toString();
    }
    // The record ids the filter finds on 14 March with `note` and `heldOnly`.
    QStringList filtered(const QString& note, bool heldOnly)
    {
        FilterCriteria c;
        c.S = c.E = row.c1;
        c.noteText = note;
        c.heldOnly = heldOnly;
        QSignalSpy finished(engine.get(), &RecorderEngine::filterFinished);
        engine->Action16Execute(c);
        EXPECT_TRUE(finished.wait(5000));
        QStringList ids;
        for (int i = 0; i < engine->callList().rowCount(); ++i)
            ids << engine->callList().rowAt(i).cnp;
        engine->Action22Execute();
        return ids;
    }
    AuditRow lastAudit() { return engine->core().audit().rows({}, {}).back(); }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 3, 14), QTime(10, 0))};
    std::unique_ptr<RecorderEngine> engine;
    CallRecordRow row;
};

TEST_F(AnnotationsTest, NoteIsShownFoundByTheFilterAuditedAndKeptAcrossARestart)
{
    ASSERT_TRUE(login(QStringLiteral("ana")));
    // No annotation file for the day yet: a condition on notes finds nothing.
    EXPECT_TRUE(filtered(QStringLiteral("agitat"), false).isEmpty());
    const QString text = QStringLiteral("Apelant agitat, \"Strada Mare\" nr. 3\na doua linie");
    QSignalSpy changed(&engine->annotations(), &CallAnnotations::annotationsChanged);
    EXPECT_EQ(engine->annotations().writeNote(row, text), Outcome::Done);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(engine->annotations().writeNote(row, text), Outcome::Unchanged);

    // The list: a tooltip with the author and the text on every cell, the mark read out after
    // the date.
    const QString tooltip = listText(Qt::ToolTipRole, CallListColumns::C4);
    EXPECT_TRUE(tooltip.contains(QStringLiteral("ana"))) << qPrintable(tooltip);
    EXPECT_TRUE(tooltip.contains(text)) << qPrintable(tooltip);
    EXPECT_TRUE(tooltip.contains(QStringLiteral("2024-03-14 10:00:00"))) << qPrintable(tooltip);
    EXPECT_GT(listText(Qt::AccessibleTextRole).size(), QStringLiteral("2024-03-14").size());

    // The filter finds it by any part of the text, in any letter case; no other text finds it.
    EXPECT_EQ(filtered(QStringLiteral("STRADA mare"), false), QStringList{row.cnp});
    EXPECT_TRUE(filtered(QStringLiteral("Piața"), false).isEmpty());
    EXPECT_EQ(filtered(QString(), false), QStringList{row.cnp});

    const AuditRow audited = lastAudit();
    EXPECT_EQ(audited.action, AuditAction::Note);
    EXPECT_EQ(audited.user, QStringLiteral("ana"));
    EXPECT_TRUE(audited.object.contains(text));
    EXPECT_TRUE(audited.object.contains(row.c4));

    // A new recorder on the same folder reads it back.
    engine.reset();
    create();
    start();
    const RowAnnotations kept = engine->annotations().of(row);
    ASSERT_TRUE(kept.note);
    EXPECT_EQ(kept.note->text, text);
    EXPECT_EQ(kept.note->author, QStringLiteral("ana"));
    EXPECT_EQ(kept.note->written, clock.now());
    EXPECT_TRUE(listText(Qt::ToolTipRole).contains(text));

    // An empty text removes it, audited too; a note over the limit is refused whole.
    ASSERT_TRUE(login(QStringLiteral("ana")));
    EXPECT_EQ(
        engine->annotations().writeNote(row, QString(AnnotationArchive::kMaxNoteChars + 1, u'x')),
        Outcome::TooLong);
    EXPECT_EQ(engine->annotations().of(row).note->text, text);
    EXPECT_EQ(engine->annotations().writeNote(row, QString()), Outcome::Done);
    EXPECT_FALSE(engine->annotations().of(row).note);
    EXPECT_EQ(lastAudit().action, AuditAction::Note);
    EXPECT_TRUE(listText(Qt::ToolTipRole).isEmpty());
    EXPECT_TRUE(engine->core().audit().verify().intact);
}

TEST_F(AnnotationsTest, SupervisorsSetAHoldOnlyAnAdministratorLiftsItAndNobodyWithoutRights)
{
    // Nobody logged in writes nothing.
    EXPECT_EQ(engine->annotations().writeNote(row, QStringLiteral("x")), Outcome::NotAllowed);
    EXPECT_EQ(engine->annotations().setHold(row), Outcome::NotAllowed);

    ASSERT_TRUE(login(QStringLiteral("ana")));
    const qsizetype eventsBefore = engine->core().events().lines().size();
    EXPECT_EQ(engine->annotations().setHold(row), Outcome::NotAllowed);
    EXPECT_GT(engine->core().events().lines().size(), eventsBefore);
    EXPECT_FALSE(engine->annotations().of(row).hold);

    ASSERT_TRUE(login(QStringLiteral("sam")));
    EXPECT_EQ(engine->annotations().setHold(row), Outcome::Done);
    EXPECT_EQ(lastAudit().action, AuditAction::EvidenceHold);
    EXPECT_EQ(lastAudit().user, QStringLiteral("sam"));
    EXPECT_TRUE(listText(Qt::ToolTipRole).contains(QStringLiteral("sam")));
    EXPECT_EQ(filtered(QString(), true), QStringList{row.cnp});

    // Neither the operator nor the supervisor lifts it.
    for (const char* name : {"ana", "sam"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(login(QString::fromLatin1(name)));
        EXPECT_EQ(engine->annotations().liftHold(row), Outcome::NotAllowed);
        EXPECT_TRUE(engine->annotations().of(row).hold);
    }
    ASSERT_TRUE(login(QStringLiteral("adm")));
    EXPECT_EQ(engine->annotations().liftHold(row), Outcome::Done);
    EXPECT_FALSE(engine->annotations().of(row).hold);
    EXPECT_EQ(lastAudit().action, AuditAction::EvidenceHoldLifted);
    EXPECT_EQ(lastAudit().user, QStringLiteral("adm"));
    EXPECT_TRUE(filtered(QString(), true).isEmpty());
    EXPECT_EQ(engine->annotations().liftHold(row), Outcome::Unchanged);
}

// A call row keeps the day archive it was stored in when its recording moves its date, and the
// recording's audio lies in the day of its recording id: a hold keeps every one of those days.
TEST_F(AnnotationsTest, AHoldKeepsEveryDayTheRowHasAPartIn)
{
    CallRecordRow linked = row;
    linked.cnp = QStringLiteral("2024031500000500000000002");
    linked.c9 = QStringLiteral("2024031323595912345678");
    const std::vector<QDate> days{QDate(2024, 3, 14), QDate(2024, 3, 15), QDate(2024, 3, 13)};
    EXPECT_EQ(AnnotationArchive::holdDaysOf(linked), days);
    AnnotationArchive archive(engine->core().paths(), main().key());
    ASSERT_TRUE(login(QStringLiteral("sam")));
    EXPECT_EQ(engine->annotations().setHold(linked), Outcome::Done);
    for (const QDate& day : days) {
        SCOPED_TRACE(qPrintable(day.toString(Qt::ISODate)));
        EXPECT_EQ(archive.dayHold(day), AnnotationArchive::DayHold::Held);
    }
    ASSERT_TRUE(login(QStringLiteral("adm")));
    EXPECT_EQ(engine->annotations().liftHold(linked), Outcome::Done);
    for (const QDate& day : days) {
        SCOPED_TRACE(qPrintable(day.toString(Qt::ISODate)));
        EXPECT_EQ(archive.dayHold(day), AnnotationArchive::DayHold::None);
    }
}

} // namespace
