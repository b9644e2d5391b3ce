#include "recorder/instance/endpointentry.h"
#include "recorder/instance/instanceplace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

TEST(InstancePlaceTest, MakesItsFolderPrivateAndRefusesOneOthersCouldReach)
{
    QTemporaryDir root;
    QString error;
    const InstancePlace made =
        InstancePlace::inDirectory(root.path() + QStringLiteral("/fresh"), root.path(), &error);
    ASSERT_TRUE(made.isValid()) << qPrintable(error);
    EXPECT_EQ(modeOf(made.directory), 0700u);

    const struct
    {
        const char* name;
        std::function<bool(const QString&)> prepare;
        const char* reason;
    } cases[] = {
        {"open to the group and others",
         [](const QString& p) {
             return QDir().mkdir(p) && ::chmod(QFile::encodeName(p).constData(), 0755) == 0;
         },
         "must be 0700"},
        {"a link to a private folder",
         [&](const QString& p) { return QFile::link(made.directory, p); }, "is not a folder"},
        {"a file",
         [](const QString& p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly);
         },
         "is not a folder"},
        {"another user's folder",
         [](const QString& p) {
             return ::geteuid() == 0 && QDir().mkdir(p) &&
                    ::chmod(QFile::encodeName(p).constData(), 0700) == 0 &&
                    ::chown(QFile::encodeName(p).constData(), 65534, 65534) == 0;
         },
         "belongs to another user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = root.path() + u'/' + QString::fromLatin1(c.name).replace(u' ', u'_');
        if (!c.prepare(path)) {
            ASSERT_NE(::geteuid(), 0u) << "could not prepare the case";
            continue; // another user's folder needs root to make
        }
        const mode_t before = modeOf(path);
        error.clear();
        EXPECT_FALSE(InstancePlace::inDirectory(path, root.path(), &error).isValid());
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.reason))) << qPrintable(error);
        EXPECT_EQ(modeOf(path), before) << "a refused folder is left as it is";
    }
}

TEST(InstancePlaceTest, OneProgramFolderHasOneKeyHoweverItIsWritten)
{
    QTemporaryDir root;
    QTemporaryDir programs;
    ASSERT_TRUE(QDir(programs.path()).mkpath(QStringLiteral("a/sub")));
    ASSERT_TRUE(QDir(programs.path()).mkpath(QStringLiteral("b")));
    QString error;
    const auto keyOf = [&](const QString& folder) {
        return InstancePlace::inDirectory(root.path(), programs.path() + folder, &error).folderKey;
    };
    const QString a = keyOf(QStringLiteral("/a"));
    EXPECT_EQ(a.size(), 16);
    EXPECT_EQ(keyOf(QStringLiteral("/a/")), a);
    EXPECT_EQ(keyOf(QStringLiteral("/a/sub/..")), a);
    ASSERT_TRUE(QFile::link(programs.path() + QStringLiteral("/a"),
                            programs.path() + QStringLiteral("/link")));
    EXPECT_EQ(keyOf(QStringLiteral("/link")), a);
    EXPECT_NE(keyOf(QStringLiteral("/b")), a);
}

class EndpointEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        place = InstancePlace::inDirectory(root.path() + QStringLiteral("/guard"),
                                           QStringLiteral("/opt/calvetra"), &error);
        ASSERT_TRUE(place.isValid()) << qPrintable(error);
    }

    QTemporaryDir root;
    InstancePlace place;
};

TEST_F(EndpointEntryTest, OnlyTheFirstOfTwoWritersStoresAMissingValue)
{
    const EndpointEntry key(place, QStringLiteral("Calvetra"));
    EXPECT_FALSE(key.exists(QStringLiteral("Server")));
    EXPECT_TRUE(key.writeIfMissing(QStringLiteral("Server"), QStringLiteral("ep-first")));
    EXPECT_FALSE(key.writeIfMissing(QStringLiteral("Server"), QStringLiteral("ep-second")));
    EXPECT_EQ(key.read(QStringLiteral("Server")), QStringLiteral("ep-first"));
    // No temporary file of the two writes is left in the key.
    EXPECT_EQ(QDir(key.keyFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Server")});

    key.write(QStringLiteral("Server"), QStringLiteral("ep-third"));
    EXPECT_EQ(key.read(QStringLiteral("Server")), QStringLiteral("ep-third"));
}

TEST_F(EndpointEntryTest, OfManyWritersAtOnceExactlyOneStoresTheMissingValue)
{
    constexpr int kWriters = 8;
    std::atomic<int> stored{0};
    std::atomic<int> winner{-1};
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i)
        writers.emplace_back([&, i] {
            const EndpointEntry key(place, QStringLiteral("Calvetra"));
            if (key.writeIfMissing(QStringLiteral("Server"), QStringLiteral("ep-%1").arg(i))) {
                ++stored;
                winner = i;
            }
        });
    for (auto& w : writers)
        w.join();
    EXPECT_EQ(stored.load(), 1);
    EXPECT_EQ(EndpointEntry(place, QStringLiteral("Calvetra")).read(QStringLiteral("Server")),
              QStringLiteral("ep-%1").arg(winner.load()));
}

TEST_F(EndpointEntryTest, RemovingKeepsAValueThatALaterRecorderWrote)
{
    const EndpointEntry key(place, QStringLiteral("Calvetra"));
    key.write(QStringLiteral("Server"), QStringLiteral("ep-later"));
    key.removeIfHolds(QStringLiteral("Server"), QStringLiteral("ep-earlier"));
    EXPECT_EQ(key.read(QStringLiteral("Server")), QStringLiteral("ep-later"));
    key.removeIfHolds(QStringLiteral("Server"), QStringLiteral("ep-later"));
    EXPECT_FALSE(key.exists(QStringLiteral("Server")));
}

TEST_F(EndpointEntryTest, AValueThatNamesNoEndpointReadsAsNone)
{
    const EndpointEntry key(place, QStringLiteral("Calvetra"));
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"a path out of the folder", "../../run/other.sock\n"},
        {"an absolute path", "/tmp/socket\n"},
        {"empty", ""},
        {"binary", QByteArray("ep-\0\x01\x02", 6)},
        {"far too long", QByteArray(100000, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(key.valuePath(QStringLiteral("Server")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        EXPECT_TRUE(key.exists(QStringLiteral("Server")));
        EXPECT_EQ(key.read(QStringLiteral("Server")), std::nullopt);
    }
}

TEST_F(EndpointEntryTest, KeyAndValueNamesStayInsideThePrivateFolder)
{
    EXPECT_THROW(EndpointEntry(place, QStringLiteral("../escape")), std::runtime_error);
    EXPECT_THROW(EndpointEntry(place, QStringLiteral("..")), std::runtime_error);
    const EndpointEntry key(place, QStringLiteral("Calvetra"));
    EXPECT_THROW(key.write(QStringLiteral("../Server"), QStringLiteral("ep-x")),
                 std::runtime_error);
    // The empty name is the key's default value.
    key.write(QString(), QStringLiteral("ep-default"));
    EXPECT_EQ(key.read(QString()), QStringLiteral("ep-default"));
    EXPECT_TRUE(key.keyFolder().startsWith(place.directory + place.folderKey + u'/'));
}

} // namespace
