#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// The commands of calvetra-admin. Each returns the process exit status: 0 done, 1 not found,
// 2 wrong use or bad value, 3 refused or failed, 4 verify found recordings that do not match
// their stored hash (or archives it could not read).
struct AdminContext
{
    QString programFolder; // ends with "/"
    QTextStream& out;
    QTextStream& err;
    QTextStream& in;
};

int runAdminCommand(AdminContext& ctx, const QStringList& args);
QString adminUsage();
