#include "launcher/folderwritecheck.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(FolderWriteCheckTest, CreatesAndRemovesAProbeFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString reason;
    EXPECT_TRUE(folderIsWritable(dir.path() + u'/', &reason));
    EXPECT_TRUE(QDir(dir.path())
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());

    // /proc takes no new files, not even from root, whatever its permission bits say.
    for (const QString& folder : QStringList{u"/proc/"_s, dir.path() + u"/missing/"_s}) {
        SCOPED_TRACE(folder.toStdString());
        reason.clear();
        EXPECT_FALSE(folderIsWritable(folder, &reason));
        EXPECT_FALSE(reason.isEmpty());
    }
}

} // namespace
