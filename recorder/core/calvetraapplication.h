#pragma once

#include <QApplication>

// The recorder's application object. An exception that escapes an event handler and would
// reach the message loop is dropped here, so that one failing handler never ends the
// recorder while it records.
class CalvetraApplication : public QApplication
{
    Q_OBJECT

public:
    CalvetraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override;
};
