#include "shared/owneronly.h"
#include "tools/admin/admincommands.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char* argv[])
{
    // The databases and the password file it makes are readable by this account only.
    OwnerOnly::restrictNewFiles();
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QString folder = QCoreApplication::applicationDirPath();
    if (args.size() >= 2 && args[0] == u"--program-folder") {
        folder = args[1];
        args = args.mid(2);
    }
    if (!args.isEmpty() && (args[0] == u"--help" || args[0] == u"-h")) {
        QTextStream(stdout) << adminUsage();
        return 0;
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTextStream in(stdin);
    AdminContext ctx{QDir(folder).absolutePath() + u'/', out, err, in};
    return runAdminCommand(ctx, args);
}
