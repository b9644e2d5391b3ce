#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Runs a built program to its end and keeps what it said.
struct ProgramRun
{
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
};

ProgramRun runProgram(const QString& program, const QStringList& args, const QByteArray& input = {},
                      int timeoutMs = 60000,
                      const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
