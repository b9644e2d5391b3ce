#include "launcher/folderwritecheck.h"

#include <QDir>
#include <QTemporaryFile>

bool folderIsWritable(const QString& folder, QString* reason)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-check-XXXXXX")));
    if (probe.open() && probe.write("x", 1) == 1 && probe.flush())
        return true;
    if (reason)
        *reason = probe.errorString();
    return false;
}
