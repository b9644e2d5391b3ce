#include "recorder/core/terrorlog.h"

#include "recorder/base/captions.h"
#include "recorder/base/eventlog.h"
#include "shared/translationstore.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

TErrorLog::TErrorLog(EventLog& log, QWidget* parent) : QDialog(parent), m_log(log)
{
    setWindowTitle(QStringLiteral(" Monitor evenimente"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    AdvSmoothButton1 = new QPushButton(QStringLiteral("Şterge"), this);
    AdvSmoothButton2 = new QPushButton(QStringLiteral("Închide"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AdvSmoothButton1);
    buttons->addWidget(AdvSmoothButton2);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);

    connect(AdvSmoothButton1, &QPushButton::clicked, &m_log, &EventLog::clear);
    connect(AdvSmoothButton2, &QPushButton::clicked, this, &QDialog::accept);
    // The log changes while the window is open too (events arrive from the timers).
    connect(&m_log, &EventLog::changed, this, [this] {
        if (isVisible())
            showLog();
    });
}

void TErrorLog::applyTexts(const TranslationStore& tr)
{
    setWindowTitle(tr.GetTranslation(QStringLiteral("ID0160")));
    setCaption(AdvSmoothButton1, tr.GetTranslation(QStringLiteral("ID0165")));
    setCaption(AdvSmoothButton2, tr.GetTranslation(QStringLiteral("ID0042")));
}

int TErrorLog::execMaximised()
{
    setWindowState(windowState() | Qt::WindowMaximized);
    return exec();
}

void TErrorLog::showEvent(QShowEvent* event)
{
    // Events collected while the window was closed appear when it opens.
    showLog();
    QDialog::showEvent(event);
}

void TErrorLog::showLog()
{
    Memo1->setPlainText(m_log.text());
    Memo1->verticalScrollBar()->setValue(Memo1->verticalScrollBar()->maximum());
}
