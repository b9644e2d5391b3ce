#include "launcher/folderwritecheck.h"
#include "launcher/launcherengine.h"
#include "launcher/tstartapp.h"
#include "shared/clock.h"
#include "shared/owneronly.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

// Status of a launcher that cannot run because its program folder cannot be written.
constexpr int kFolderNotWritableStatus = 3;

int main(int argc, char* argv[])
{
    // What the launcher writes below the program folder is readable by this account only.
    OwnerOnly::restrictNewFiles();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Start"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Start Calvetra"));
    QApplication::setQuitOnLastWindowClosed(false);

    SystemClock clock;
    LauncherEngine engine(clock, QCoreApplication::applicationDirPath() + u'/',
                          QCoreApplication::arguments().mid(1));
    engine.FormCreate();

    QString reason;
    if (!folderIsWritable(engine.programFolder(), &reason)) {
        const QString message = engine.folderNotWritableMessage(reason);
        std::fprintf(stderr, "%s\n", qPrintable(message));
        const QString platform = QGuiApplication::platformName();
        if (platform != u"offscreen" && platform != u"minimal")
            QMessageBox::critical(nullptr, QStringLiteral("Start Calvetra"), message);
        return kFolderNotWritableStatus;
    }
    if (engine.plan().endAtOnce)
        return 0;

    TStartApp window(engine);
    QObject::connect(&window, &TStartApp::closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    return app.exec();
}
