// The close of the running recorder with call-detail lines that cannot be stored: they stay in
// the journal, and an event kept for the next start names how many wait, or how many could not
// even be written to disk.
#include "recorder/archive/handoffqueues.h"
#include "recorder/archive/pendingcalllines.h"
#include "recorder/archive/queuepump.h"
#include "recorder/archive/recordingarchive.h"
#include "recorder/base/restartevents.h"
#include "recorder/core/recorderengine.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>

namespace {

QStringList callLines(int first, int count)
{
    QStringList lines;
    for (int n = first; n < first + count; ++n)
        lines << QStringLiteral("^C_SMDR|1@|2024-03-14|2@|10:00:%1|3@|0744|4@|101|5@|65|6@||7@||"
                                "8@||9@||10@||11@|2|12@|T1|13@|")
                     .arg(n, 2, 10, QChar(u'0'));
    return lines;
}

// Files may grow only up to a bound while it lives (as on a disk that is full).
class FileSizeBound
{
public:
    explicit FileSizeBound(qint64 bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit bound = m_saved;
        bound.rlim_cur = static_cast<rlim_t>(bytes);
        ::setrlimit(RLIMIT_FSIZE, &bound);
    }
    ~FileSizeBound()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

TEST(CloseCallLinesTest, TheCloseNamesTheLinesThatWaitAndThoseItCouldNotWrite)
{
    const struct
    {
        const char* name;
        bool journalFull; // the journal cannot grow from the fourth line on
        const char* id;
        int waiting;
        int notWritten;
    } cases[] = {
        {"the day archive cannot be written", false, "ID0460", 5, 0},
        {"the journal cannot be written either", true, "ID0461", 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestProgramFolder folder;
        folder.createMainDatabase(true);
        ManualClock clock{QDateTime(QDate(2024, 3, 14), QTime(10, 5))};
        RecorderEngine engine{clock, folder.path(), {}};
        QString error;
        ASSERT_TRUE(engine.create(&error)) << qPrintable(error);
        // The year folder of the day archives cannot be made: a file stands in its place.
        QFile blocker(engine.core().folders().RecordsFolder + QStringLiteral("Year_2024"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Calls of extension 101 are stored.
        engine.core().config().lines[0] = {QStringLiteral("line1"), true, QStringLiteral("101"), 7};
        engine.archive().pump().enable();

        // The event's text as the table gives it (read before the close closes the table).
        QStringList values{QString::number(c.waiting)};
        if (c.notWritten > 0)
            values << QString::number(c.notWritten);
        const QString expected = engine.core().events().text(QString::fromLatin1(c.id), {}, values);
        ASSERT_FALSE(expected.isEmpty()) << "the delivered table has the text";
        const QString journal =
            engine.core().folders().MessagesFolder + QueuePump::kPendingLinesFile;
        engine.queues().queueCallLines(callLines(1, 3));
        engine.archive().pump().TMVerificaTimer();
        ASSERT_EQ(engine.archive().pump().pendingCallLines().size(), 3);
        {
            std::optional<FileSizeBound> full;
            if (c.journalFull)
                full.emplace(QFileInfo(journal).size());
            engine.queues().queueCallLines(callLines(4, 2));
            engine.core().FormClose();
        }

        PendingCallLines kept(journal);
        EXPECT_EQ(kept.load(clock.now()), c.journalFull ? 3 : 5) << "what the disk holds stays";
        QFile events(engine.core().folders().TempFolder + RestartEvents::kFileName);
        ASSERT_TRUE(events.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(events.readAll());
        EXPECT_TRUE(text.contains(expected)) << qPrintable(text);
    }
}

} // namespace
