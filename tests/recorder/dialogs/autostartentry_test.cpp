#include "recorder/dialogs/autostartentry.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Sets an environment variable for the life of the object.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

TEST(AutostartEntryTest, ExecQuotesThePathAsTheDesktopEntryRulesSay)
{
    const struct
    {
        QString path;
        QString exec;
    } cases[] = {
        {u"/opt/Calvetra/Start"_s, u"\"/opt/Calvetra/Start\""_s},
        {u"/home/ana/Dispecer 2/Start"_s, u"\"/home/ana/Dispecer 2/Start\""_s},
        {u"/a$HOME`x`/Start"_s, u"\"/a\\\\$HOME\\\\`x\\\\`/Start\""_s},
        {u"/q\"uote/Start"_s, u"\"/q\\\\\"uote/Start\""_s},
        {u"/back\\slash/Start"_s, u"\"/back\\\\\\\\slash/Start\""_s},
        {u"/100%u/Start"_s, u"\"/100%%u/Start\""_s},
        {u"/new\nline\t/Start"_s, u"\"/new\\nline\\t/Start\""_s},
        {u"/Înregistrări/Start"_s, u"\"/Înregistrări/Start\""_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        EXPECT_EQ(AutostartEntry::execArgument(c.path), c.exec);
        EXPECT_TRUE(AutostartEntry::desktopEntry(c.path).contains(u"\nExec="_s + c.exec + u'\n'));
    }
    EXPECT_TRUE(AutostartEntry::desktopEntry(u"/x/Start"_s)
                    .startsWith(u"[Desktop Entry]\nType=Application\n"_s));
}

TEST(AutostartEntryTest, WrittenWhenMissingKeptWhenItStartsTheLauncherRemovedWhenOff)
{
    TestProgramFolder folder;
    const QString autostart = folder.path() + u"config/autostart/"_s;
    const AutostartEntry entry(autostart, folder.path());
    const QByteArray written = AutostartEntry::desktopEntry(folder.path() + u"Start"_s).toUtf8();
    ASSERT_TRUE(entry.apply(true)) << "the folder is made";
    EXPECT_EQ(entry.filePath(), autostart + u"Start Calvetra.desktop"_s);
    EXPECT_EQ(contents(entry.filePath()), written);
    EXPECT_TRUE(entry.startsLauncher());
    write(autostart + u"other.desktop"_s, "[Desktop Entry]\n");

    // An entry edited by hand that still starts the launcher is the administrator's and stays.
    const QByteArray edited = "[Desktop Entry]\nName=Dispecerat\nExec=" +
                              AutostartEntry::execArgument(folder.path() + u"Start"_s).toUtf8() +
                              " RESTART\n";
    write(entry.filePath(), edited);
    EXPECT_TRUE(entry.apply(true));
    EXPECT_EQ(contents(entry.filePath()), edited);

    EXPECT_TRUE(entry.apply(false));
    EXPECT_FALSE(QFile::exists(entry.filePath()));
    EXPECT_TRUE(entry.apply(false)) << "nothing to remove";
    EXPECT_EQ(QDir(autostart).entryList(QDir::Files), QStringList{u"other.desktop"_s});
}

TEST(AutostartEntryTest, OnlyARegularFileThatStartsTheLauncherCounts)
{
    // Each of these made "Setează" report the entry as done while nothing started at log-on.
    TestProgramFolder folder;
    const AutostartEntry entry(folder.path() + u"autostart/"_s, folder.path());
    const QString elsewhere = folder.path() + u"elsewhere.desktop"_s;
    write(elsewhere, AutostartEntry::desktopEntry(folder.path() + u"Start"_s).toUtf8());
    const struct
    {
        const char* row;
        std::function<void()> make;
    } cases[] = {
        {"a file that starts something else",
         [&] {
             write(entry.filePath(), "[Desktop Entry]\nExec=/usr/bin/other\n");
         }},
        {"an empty file",
         [&] {
             write(entry.filePath(), "");
         }},
        {"a dangling link",
         [&] {
             ASSERT_TRUE(QFile::link(folder.path() + u"gone"_s, entry.filePath()));
         }},
        {"a link to an entry that starts the launcher",
         [&] {
             ASSERT_TRUE(QFile::link(elsewhere, entry.filePath()));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(QDir().mkpath(folder.path() + u"autostart"_s));
        c.make();
        EXPECT_FALSE(entry.startsLauncher());
        ASSERT_TRUE(entry.apply(true));
        EXPECT_FALSE(QFileInfo(entry.filePath()).isSymLink()) << "the link itself is replaced";
        EXPECT_TRUE(entry.startsLauncher());
        ASSERT_TRUE(entry.apply(false));
    }
    EXPECT_EQ(contents(elsewhere),
              AutostartEntry::desktopEntry(folder.path() + u"Start"_s).toUtf8())
        << "a link's target is never touched";
}

TEST(AutostartEntryTest, AFolderOfItsNameIsLeftAndReported)
{
    TestProgramFolder folder;
    const AutostartEntry entry(folder.path(), folder.path());
    ASSERT_TRUE(QDir().mkpath(entry.filePath()));
    write(entry.filePath() + u"/inside"_s, "x");
    EXPECT_FALSE(entry.apply(false));
    EXPECT_FALSE(entry.startsLauncher());
    EXPECT_FALSE(entry.apply(true)) << "a folder is no entry, and cannot be replaced";
    EXPECT_EQ(contents(entry.filePath() + u"/inside"_s), "x");
}

TEST(AutostartEntryTest, TheFolderComesFromXdgConfigHomeOrTheHomeFolder)
{
    TestProgramFolder folder;
    const QByteArray home = (folder.path() + u"home"_s).toUtf8();
    const ScopedEnv homeEnv("HOME", home);
    const struct
    {
        const char* row;
        QByteArray config;
        QString folder;
    } cases[] = {
        {"set", "/etc/xdg-test", u"/etc/xdg-test/autostart/"_s},
        {"set with slash", "/etc/xdg-test/", u"/etc/xdg-test/autostart/"_s},
        {"unset", QByteArray(), QString::fromUtf8(home) + u"/.config/autostart/"_s},
        {"empty", "", QString::fromUtf8(home) + u"/.config/autostart/"_s},
        {"relative", "config", QString::fromUtf8(home) + u"/.config/autostart/"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const ScopedEnv config("XDG_CONFIG_HOME", c.config);
        EXPECT_EQ(AutostartEntry::defaultFolder(), c.folder);
    }
}

} // namespace
