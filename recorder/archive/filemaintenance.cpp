#include "recorder/archive/filemaintenance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Wildcards as the recorder's masks mean them: "*" any run, "?" one character, and a mask
// ending in ".*" also matches names without an extension ("Temp_*.*" matches "Temp_1").
bool matchesMask(const QString& name, const QString& mask)
{
    QString pattern = QRegularExpression::wildcardToRegularExpression(
        mask, QRegularExpression::UnanchoredWildcardConversion);
    QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                          QRegularExpression::CaseInsensitiveOption);
    if (re.match(name).hasMatch())
        return true;
    if (mask.endsWith(QStringLiteral(".*")))
        return matchesMask(name, mask.left(mask.size() - 2));
    return false;
}

} // namespace

int DelFilesFromDir(const QString& dDir, const QString& Mask)
{
    QDir dir(dDir);
    if (!dir.exists())
        return 0;
    int removed = 0;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith(u'.') || !matchesMask(entry.fileName(), Mask))
            continue;
        const QString path = dir.filePath(entry.fileName());
        if (entry.isSymLink()) {
            // A link is removed itself, whatever it points to.
            if (QFile::remove(path))
                ++removed;
        } else if (entry.isFile()) {
            if (QFile::remove(path))
                ++removed;
        }
    }
    return removed;
}
