#include "shared/owneronly.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st = {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << qPrintable(path);
    return st.st_mode & 07777;
}

void make(const QString& path, mode_t mode, bool folder = false)
{
    if (folder) {
        ASSERT_TRUE(QDir().mkpath(path));
    } else {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// A tree left by an older version: folders 0755, files 0644 and one 0755; a link to a file
// outside it, which must stay as it is.
TEST(OwnerOnlyTest, ATreeLosesItsGroupAndOtherBitsButNoLinkIsFollowed)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/Records");
    const QString outside = dir.path() + QStringLiteral("/someone else's.txt");
    make(outside, 0644);
    make(root, 0755, true);
    make(root + QStringLiteral("/Year_2024"), 0775, true);
    make(root + QStringLiteral("/Year_2024/Rec_20240314.dbe"), 0644);
    make(root + QStringLiteral("/script"), 0755);
    make(root + QStringLiteral("/private"), 0600);
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/Year_2024/link.txt")));

    EXPECT_EQ(OwnerOnly::repairTree(root), 4);
    const struct
    {
        const char* path;
        mode_t mode;
    } expected[] = {
        {"", 0700},        {"/Year_2024", 0700}, {"/Year_2024/Rec_20240314.dbe", 0600},
        {"/script", 0700}, {"/private", 0600},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.path);
        EXPECT_EQ(modeOf(root + QString::fromLatin1(e.path)), e.mode);
    }
    EXPECT_EQ(modeOf(outside), mode_t(0644)) << "a link's target is no file of the tree";
    EXPECT_EQ(OwnerOnly::repairTree(root), 0) << "nothing left to change";
    EXPECT_EQ(OwnerOnly::repairTree(dir.path() + QStringLiteral("/missing")), 0);
}

// A link in place of the tree itself is neither followed nor changed.
TEST(OwnerOnlyTest, ALinkInPlaceOfTheTreeIsLeftAlone)
{
    QTemporaryDir dir;
    const QString target = dir.path() + QStringLiteral("/elsewhere");
    make(target, 0755, true);
    ASSERT_TRUE(QFile::link(target, dir.path() + QStringLiteral("/Temp")));
    EXPECT_EQ(OwnerOnly::repairTree(dir.path() + QStringLiteral("/Temp")), 0);
    EXPECT_EQ(modeOf(target), mode_t(0755));
}

} // namespace
